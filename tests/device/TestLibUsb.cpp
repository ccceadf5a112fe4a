/*
 * Tests the error texts and the run-time binding of the USB library. The binding tests point
 * ZARNEX_LIBUSB at a missing file, an unrelated library or a simulated one, or unset it to get the
 * system's library, then compare return codes and log lines. LibUSB, LangIndex and the log are
 * shared by the whole process, so the fixture frees the library and resets the log after each
 * test, and tests that change the language put it back.
 */
#include "BuildPaths.h"
#include "EnvGuard.h"
#include "usb/LibUsb.h"

#include "RecordingUi.h"
#include "UsbLogSetup.h"
#include "app/TextPair.h"
#include "app/UsbLog.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace
{

// A log switched on in a temporary folder.
class LogFixture : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString logFile;

    void SetUp() override
    {
        // An empty name means that the log could not be set up, and the assertion then ends the
        // test before its body runs.
        logFile = BeginUsbLogIn(dir);
        ASSERT_FALSE(logFile.isEmpty());
    }
    void TearDown() override
    {
        // Also runs after tests that bound nothing or freed the library themselves, so freeing has
        // to tolerate an unbound library.
        LibUSB.FreeLibUsb();
        ResetUsbLog();
    }
    QStringList Lines() const { return UsbLogLines(logFile); }
};

} // namespace

TEST(LibUsbErrorText, TableAndDefaults)
{
    struct Case {
        int code;
        const char *rus;
        const char *eng;
    };
    // Zero gives an empty text. Codes without an entry, such as -15, and positive ones give
    // "Error" with the number, sign included, in both languages.
    const Case cases[] = {
        {0, "", ""},
        {-1, "LibUsb: Операция запрещена", "LibUsb: Operation not permitted"},
        {-16, "LibUsb: strerror reports \"Resource device\"", "LibUsb: strerror reports \"Resource device\""},
        {-21, "LibUsb: Is a directory", "LibUsb: Is a directory"},
        {-32, "LibUsb: Обрыв в канале", "LibUsb: Broken pipe"},
        {-34, "LibUsb: Результат слишком велик (или мал)", "LibUsb: Result too large (possibly too small)"},
        {-15, "LibUsb: Error -15", "LibUsb: Error -15"},
        {-26, "LibUsb: Error -26", "LibUsb: Error -26"},
        {5, "LibUsb: Error 5", "LibUsb: Error 5"},
        {10, "LibUsb: Error 10", "LibUsb: Error 10"},
    };
    for (const Case &c : cases) {
        // Names the code in a failure message, as all the cases share the same two checks.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(LibUsbErrorText(c.code, LangRus), QString::fromUtf8(c.rus));
        EXPECT_EQ(LibUsbErrorText(c.code, LangEng), QString::fromUtf8(c.eng));
    }
}

TEST(LibUsbErrorText, SystemNumbersGiveTheSameTexts)
{
#if !defined(_WIN32)
    // The library here reports the system's own numbers; the user sees the same texts.
    EXPECT_EQ(LibUsbErrorText(-ETIMEDOUT, LangEng), QStringLiteral("LibUsb: Time-out"));
    // ETIMEDOUT is 110 on Linux but 116 in the Windows table, so the look-up has to go by the
    // system's constant and not by a fixed number.
    EXPECT_EQ(LibUsbErrorText(-ETIMEDOUT, LangRus), QStringLiteral("LibUsb: Тайм-аут"));
    EXPECT_EQ(LibUsbErrorText(-ENAMETOOLONG, LangEng), QStringLiteral("LibUsb: Filename too long"));
    EXPECT_EQ(LibUsbErrorText(-ENOTEMPTY, LangEng), QStringLiteral("LibUsb: Directory not empty"));
    // Numbers that mean something else here do not borrow the Windows texts.
    EXPECT_EQ(LibUsbErrorText(-116, LangEng), QStringLiteral("LibUsb: Error -116"));
    // 38 and 41 are the Windows numbers for a name too long and a directory not empty; Linux uses
    // 36 and 39 for these, so here both fall back to the plain number.
    EXPECT_EQ(LibUsbErrorText(-38, LangEng), QStringLiteral("LibUsb: Error -38"));
    EXPECT_EQ(LibUsbErrorText(-41, LangEng), QStringLiteral("LibUsb: Error -41"));
    EXPECT_EQ(LibUsbErrorText(-19, LangEng), QStringLiteral("LibUsb: No such device"));
#else
    EXPECT_EQ(LibUsbErrorText(-116, LangEng), QStringLiteral("LibUsb: Time-out"));
#endif
}

TEST(LibUsbErrorText, FollowsTheCurrentLanguage)
{
    // The one-argument form reads LangIndex at each call, so the old value is kept and restored
    // for the other tests.
    const std::uint8_t old = LangIndex.load();
    LangIndex = LangRus;
    EXPECT_EQ(LibUsbErrorText(-5), QStringLiteral("LibUsb: Ошибка ввода/вывода"));
    LangIndex = LangEng;
    EXPECT_EQ(LibUsbErrorText(-5), QStringLiteral("LibUsb: I/O error"));
    LangIndex = old;
}

using LibUsbBinding = LogFixture;

TEST_F(LibUsbBinding, MissingLibraryFailsSoftlyEveryTime)
{
    EnvGuard env("ZARNEX_LIBUSB");
    qputenv("ZARNEX_LIBUSB", dir.filePath(QStringLiteral("no-such-library.so")).toLocal8Bit());
    EXPECT_EQ(LibUSB.LoadLibUsb(), LibUsbNotLoaded);
    // A failure is not remembered: the second call tries again and returns the same code.
    EXPECT_EQ(LibUSB.LoadLibUsb(), LibUsbNotLoaded);
    EXPECT_FALSE(LibUSB.IsBound());
    const QString load =
        QStringLiteral("LoadLibrary(\"%1\");").arg(dir.filePath(QStringLiteral("no-such-library.so")));
    const QStringList once{QStringLiteral("============================="),
                           QStringLiteral("=    Initialize LibUsb      ="),
                           QStringLiteral("============================="), load};
    // Each attempt logs a three-line banner and the load line, and nothing after it, so two
    // attempts give eight lines.
    EXPECT_EQ(Lines(), once + once);
}

#if !defined(_WIN32)
TEST_F(LibUsbBinding, LibraryWithoutTheCalledNamesIsNotBound)
{
    EnvGuard env("ZARNEX_LIBUSB");
    // The maths library can be loaded but exports none of the USB names, which separates this
    // result from a failed load.
    qputenv("ZARNEX_LIBUSB", "libm.so.6");
    EXPECT_EQ(LibUSB.LoadLibUsb(), LibUsbNameMissing);
    EXPECT_FALSE(LibUSB.IsBound());
    EXPECT_EQ(LibUSB.ResolvedCount(), 0);
    // Skips the banner and the load line. "Library initialized!" must not follow, since the
    // binding failed.
    EXPECT_EQ(Lines().mid(4),
              (QStringList{QStringLiteral("LibUsb loaded!"), QStringLiteral("Library initialize...")}));
}

TEST_F(LibUsbBinding, SystemLibraryLoadsAndFindsNoInstrument)
{
    EnvGuard env("ZARNEX_LIBUSB");
    // With the variable unset the binding falls back to its default name, libusb-0.1.so.4, as the
    // expected log shows.
    qunsetenv("ZARNEX_LIBUSB");
    // Asserted, because the checks below make sense only with a bound library.
    ASSERT_EQ(LibUSB.LoadLibUsb(), LibUsbBound);
    EXPECT_TRUE(LibUSB.IsBound());
    // The Linux build has every called name but lacks the Windows-only and asynchronous ones.
    for (LibUsbFunction f : {fn_usb_init, fn_usb_find_busses, fn_usb_find_devices, fn_usb_get_busses,
                             fn_usb_open, fn_usb_set_configuration, fn_usb_claim_interface, fn_usb_close,
                             fn_usb_bulk_write, fn_usb_bulk_read, fn_usb_strerror})
        EXPECT_NE(LibUSB.Functions[f], nullptr) << LibUsbFunctionNames[f];
    // These stay null although the binding succeeded, so code that uses one of them must check it
    // first.
    for (LibUsbFunction f :
         {fn_usb_install_driver_np, fn_usb_submit_async, fn_usb_reap_async, fn_usb_get_version})
        EXPECT_EQ(LibUSB.Functions[f], nullptr) << LibUsbFunctionNames[f];
    EXPECT_LT(LibUSB.ResolvedCount(), int(LibUsbFunctionCount));
    EXPECT_EQ(LibUSB.LoadLibUsb(), LibUsbBound); // already bound

    RecordingUi ui;
    const std::uint8_t oldLang = LangIndex.load();
    LangIndex = LangRus; // the message follows the language
    // Expects that no instrument is plugged into the machine running the test. The result is then
    // 1, and one error text reaches the window.
    EXPECT_EQ(LibUSB.FindDevice(&ui), 1);
    LangIndex = oldLang;
    EXPECT_FALSE(LibUSB.IsOpen());
    // Asserted so that the index below cannot go past the end of the list.
    ASSERT_EQ(ui.Calls().size(), 1);
    EXPECT_TRUE(
        ui.Calls()[0].startsWith(QStringLiteral("error:Прибор не подключен к шине USB или выключен.")));
    // No device was opened, yet the call is accepted and still logs its line.
    LibUSB.CloseDevice();
    // Freed here and not left to TearDown, because the closing lines belong to the expected log.
    LibUSB.FreeLibUsb();

    // The second banner is followed by no load lines: once bound, the library is not loaded again.
    const QStringList expected{
        QStringLiteral("============================="),
        QStringLiteral("=    Initialize LibUsb      ="),
        QStringLiteral("============================="),
        QStringLiteral("LoadLibrary(\"libusb-0.1.so.4\");"),
        QStringLiteral("LibUsb loaded!"),
        QStringLiteral("Library initialize..."),
        QStringLiteral("Library initialized!"),
        QStringLiteral("============================="),
        QStringLiteral("=    Initialize LibUsb      ="),
        QStringLiteral("============================="),
        QStringLiteral("Find buses and devices..."),
        QStringLiteral("Buses and devices found!"),
        QStringLiteral("Device search..."),
        QStringLiteral("Device NOT found!"),
        QStringLiteral("Device closed! (DeviceHandle=NULL)"),
        QStringLiteral("--------------"),
        QStringLiteral("LibUsb close..."),
        QStringLiteral("LibUsb closed!"),
        QStringLiteral("============================="),
    };
    EXPECT_EQ(Lines(), expected);
}
#endif

#ifdef ZARNEX_SIM_LIBRARY
TEST_F(LibUsbBinding, TransfersWithoutAnOpenDeviceNeverReachTheLibrary)
{
    // The simulated library, like the real one, would end the process on the null handle.
    EnvGuard env("ZARNEX_LIBUSB");
    qputenv("ZARNEX_LIBUSB", ZARNEX_SIM_LIBRARY);
    ASSERT_EQ(LibUSB.LoadLibUsb(), LibUsbBound);
    // The point of the test: the library is bound, so its functions could be called, but there is
    // no device handle to give them.
    ASSERT_FALSE(LibUSB.IsOpen());
    const std::uint8_t oldLang = LangIndex.load();
    // The log lines below contain the error text, which follows the language.
    LangIndex = LangEng;
    std::uint8_t bytes[2] = {0x01, 0xFE};
    // The binding itself answers with "no such device", and the log still gets a line with the
    // byte count for each refused transfer.
    EXPECT_EQ(LibUSB.WriteData(bytes, 2), -ENODEV);
    EXPECT_EQ(LibUSB.ReadData(bytes, 2), -ENODEV);
    LangIndex = oldLang;
    const QStringList lines = Lines();
    EXPECT_TRUE(
        lines.contains(QStringLiteral("LibUsb WriteData(), 2 byte(s), ERROR LibUsb: No such device")));
    EXPECT_TRUE(lines.contains(QStringLiteral("LibUsb ReadData(), 2 byte(s), ERROR LibUsb: No such device")));
}
#endif

#ifdef ZARNEX_SIM_LIBRARY
// The About box names the library file the binding holds, and only while it holds it.
TEST_F(LibUsbBinding, LoadedLibraryPathOnlyWhileBound)
{
    EnvGuard env("ZARNEX_LIBUSB");
    qputenv("ZARNEX_LIBUSB", ZARNEX_SIM_LIBRARY);
    // Bound state decides the result, not the variable: the path is already set but the answer is
    // still empty.
    EXPECT_EQ(TLibUsb::LoadedLibraryPath(), QString());
    ASSERT_EQ(LibUSB.LoadLibUsb(), LibUsbBound);
    // Compared in canonical form, with links and relative parts resolved, as the configured path
    // may be written differently.
    EXPECT_EQ(TLibUsb::LoadedLibraryPath(),
              QFileInfo(QString::fromUtf8(ZARNEX_SIM_LIBRARY)).canonicalFilePath());
    LibUSB.FreeLibUsb();
    EXPECT_EQ(TLibUsb::LoadedLibraryPath(), QString());
}
#endif
