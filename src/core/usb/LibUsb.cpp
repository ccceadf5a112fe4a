/*
 * Loads the USB library at run time, looks up its functions by name, then finds, opens and claims
 * the instrument and passes bulk transfers to it. LoadLibUsb comes first and fills the function
 * table; FindDevice calls through that table and leaves an open handle; WriteData and ReadData
 * need both. CloseDevice drops only the handle, so FindDevice can open the instrument again, while
 * FreeLibUsb also unloads the library and LoadLibUsb has to come first again. Result codes are
 * brought to one numbering before their text is looked up, for the log and the status bar alike.
 */
#include "usb/LibUsb.h"

#include "app/TextPair.h"
#include "app/UsbLog.h"
#include "device/UsbThreadUi.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// Its pointers all start as null, so before LoadLibUsb succeeds FindDevice returns 1 and the
// transfers return -ENODEV.
TLibUsb LibUSB;

// The order must be that of enum LibUsbFunction: LoadLibUsb stores the address of name i in
// Functions[i], and the callers index by the enum and cast to a fixed signature. A name out of
// place would make them call a different function with the wrong arguments. A name too few
// compiles and leaves a null at the end.
const char *const LibUsbFunctionNames[LibUsbFunctionCount] = {
    "usb_bulk_read",
    "usb_bulk_setup_async",
    "usb_bulk_write",
    "usb_cancel_async",
    "usb_claim_interface",
    "usb_clear_halt",
    "usb_close",
    "usb_control_msg",
    "usb_device",
    "usb_find_busses",
    "usb_find_devices",
    "usb_free_async",
    "usb_get_busses",
    "usb_get_descriptor",
    "usb_get_descriptor_by_endpoint",
    "usb_get_string",
    "usb_get_string_simple",
    "usb_get_version",
    "usb_init",
    "usb_install_driver_np",
    "usb_install_driver_np_rundll",
    "usb_install_needs_restart_np",
    "usb_install_service_np",
    "usb_install_service_np_rundll",
    "usb_interrupt_read",
    "usb_interrupt_setup_async",
    "usb_interrupt_write",
    "usb_isochronous_setup_async",
    "usb_open",
    "usb_reap_async",
    "usb_reap_async_nocancel",
    "usb_release_interface",
    "usb_reset",
    "usb_resetep",
    "usb_set_altinterface",
    "usb_set_configuration",
    "usb_set_debug",
    "usb_strerror",
    "usb_submit_async",
    "usb_touch_inf_file_np",
    "usb_touch_inf_file_np_rundll",
    "usb_uninstall_service_np",
    "usb_uninstall_service_np_rundll",
};

namespace
{

// The functions the program calls; the binding fails without any of them.
constexpr LibUsbFunction RequiredFunctions[] = {
    fn_usb_init,       fn_usb_find_busses,       fn_usb_find_devices,    fn_usb_get_busses,
    fn_usb_open,       fn_usb_set_configuration, fn_usb_claim_interface, fn_usb_close,
    fn_usb_bulk_write, fn_usb_bulk_read,
};

using InitFn = void (*)();
using CountFn = int (*)();
using GetBussesFn = struct usb_bus *(*)();
using OpenFn = usb_dev_handle *(*)(struct usb_device *);
using HandleIntFn = int (*)(usb_dev_handle *, int);
using CloseFn = int (*)(usb_dev_handle *);
using BulkFn = int (*)(usb_dev_handle *, int, char *, int, int);

// Code is negative and in the Windows numbering, the form LibUsbCanonicalCode returns.
struct ErrorText {
    int Code;
    TextPair Text;
};

// Searched from top to bottom for an exact match. A code without an entry, such as -15 or -26,
// gets the numbered text of LibUsbErrorText instead.
const ErrorText ErrorTexts[] = {
    {-1, {"LibUsb: Операция запрещена", "LibUsb: Operation not permitted"}},
    {-2, {"LibUsb: Нет такого файла или папки", "LibUsb: No entry, ENOFILE, no such file or directory"}},
    {-3, {"LibUsb: Нет такого процесса", "LibUsb: No such process"}},
    {-4, {"LibUsb: Прерванный вызов функции", "LibUsb: Interrupted function call"}},
    {-5, {"LibUsb: Ошибка ввода/вывода", "LibUsb: I/O error"}},
    {-6, {"LibUsb: Нет такого устройства или адреса", "LibUsb: No such device or address"}},
    {-7, {"LibUsb: Слишком длинный список аргументов", "LibUsb: Arg list too long"}},
    {-8, {"LibUsb: Ошибка формата", "LibUsb: Exec format error"}},
    {-9, {"LibUsb: Неверный дескриптор", "LibUsb: Bad file descriptor"}},
    {-10, {"LibUsb: Нет порожденных процессов", "LibUsb: No child processes"}},
    {-11, {"LibUsb: Ресурс временно недоступен", "LibUsb: Resource temporarily unavailable"}},
    {-12, {"LibUsb: Не хватает места", "LibUsb: Not enough space"}},
    {-13, {"LibUsb: Доступ запрещен", "LibUsb: Permission denied"}},
    {-14, {"LibUsb: Неверный адрес", "LibUsb: Bad address"}},
    {-16, {"LibUsb: strerror reports \"Resource device\"", "LibUsb: strerror reports \"Resource device\""}},
    {-17, {"LibUsb: Файл существует", "LibUsb: File exists"}},
    {-18, {"LibUsb: Неправильная ссылка", "LibUsb: Improper link (cross-device link?)"}},
    {-19, {"LibUsb: Нет такого устройства", "LibUsb: No such device"}},
    {-20, {"LibUsb: Нет такой папки", "LibUsb: Not a directory"}},
    {-21, {"LibUsb: Is a directory", "LibUsb: Is a directory"}},
    {-22, {"LibUsb: Неправильный аргумент", "LibUsb: Invalid argument"}},
    {-23, {"LibUsb: Слишком много открытых файлов в системе", "LibUsb: Too many open files in system"}},
    {-24, {"LibUsb: Слишком много открытых файлов", "LibUsb: Too many open files"}},
    {-25, {"LibUsb: Неправильная операция ввода/вывода", "LibUsb: Inappropriate I/O control operation"}},
    {-27, {"LibUsb: Файл слишком велик", "LibUsb: File too large"}},
    {-28, {"LibUsb: Нет свободного места на устройстве", "LibUsb: No space left on device"}},
    {-29, {"LibUsb: Invalid seek (seek on a pipe?)", "LibUsb: Invalid seek (seek on a pipe?)"}},
    {-30, {"LibUsb: Файловая система только для чтения", "LibUsb: Read-only file system"}},
    {-31, {"LibUsb: Слишком много ссылок", "LibUsb: Too many links"}},
    {-32, {"LibUsb: Обрыв в канале", "LibUsb: Broken pipe"}},
    {-33, {"LibUsb: Domain error (math functions)", "LibUsb: Domain error (math functions)"}},
    {-34, {"LibUsb: Результат слишком велик (или мал)", "LibUsb: Result too large (possibly too small)"}},
    {-38, {"LibUsb: Слишком длинное имя файла", "LibUsb: Filename too long"}},
    {-41, {"LibUsb: Папка не пуста", "LibUsb: Directory not empty"}},
    {-116, {"LibUsb: Тайм-аут", "LibUsb: Time-out"}},
};

// Codes with no counterpart in the Windows numbering get a value no table entry has.
constexpr int UnmappedCode = -100000;

// Used when no listed device matches, and also when the instrument is listed but opening it fails
// for a reason other than permission.
const TextPair NotConnectedText{
    "Прибор не подключен к шине USB или выключен. Включите прибор, подключите его к шине USB и "
    "перезапустите программу.",
    "The instrument is not connected to USB or is switched off. Connect it and switch it on; the "
    "program keeps trying to find it."};

void Log(const char *text)
{
    // Read as Latin-1, so the texts passed here have to stay plain ASCII; texts with file names or
    // translations go to LogUSBWrite directly.
    LogUSBWrite(QString::fromLatin1(text));
}

// " (01 FE)": up to four bytes of the buffer.
QString ByteDump(const void *data, int length)
{
    const auto *p = static_cast<const std::uint8_t *>(data);
    QString out = QStringLiteral(" (");
    const int n = length < 1 ? 1 : (length > 4 ? 4 : length);
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            out += QLatin1Char(' ');
        // Two digits with a leading zero, so that 10 is written as 0A and the bytes stay aligned.
        out += QStringLiteral("%1").arg(p[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    out += QLatin1Char(')');
    return out;
}

void LogTransfer(const char *prefix, const void *data, int length, int result)
{
    // Leaves before any text is built, so that transfers cost no formatting while the log is off.
    if (!UsbLogEnabled())
        return;
    // The number written here is the requested length; only a result equal to it counts as OK. If
    // 10 of 64 bytes are moved, the line reads "64 byte(s), ERROR LibUsb: Error 10".
    QString line = QString::fromLatin1(prefix) + QString::number(length);
    if (result == length)
        line += QStringLiteral(" byte(s), OK") + ByteDump(data, length);
    else
        line += QStringLiteral(" byte(s), ERROR ") + LibUsbErrorText(result);
    LogUSBWrite(line);
}

} // namespace

int LibUsbCanonicalCode(int code)
{
#if defined(_WIN32)
    return code;
#else
    // Positive codes and zero pass here as well, not only the errors down to -34.
    if (code >= -34)
        return code; // the system numbers agree with the Windows ones up to here
    // Linux numbers these three conditions differently: its time-out is 110, which becomes -116
    // and so finds the time-out entry.
    switch (code) {
    case -ETIMEDOUT:
        return -116;
    case -ENAMETOOLONG:
        return -38;
    case -ENOTEMPTY:
        return -41;
    default:
        // Moves the code out of the table's range, since the same number can mean something else
        // in the Windows numbering. Linux -38 (ENOSYS) becomes -100038 and so does not get the
        // text for a file name that is too long, which is -38 in the table.
        return UnmappedCode + code;
    }
#endif
}

bool IsUsbPermissionError(int code)
{
    // Compared without LibUsbCanonicalCode, because both codes lie in the range where the
    // numberings agree. The argument is negative: an errno value has to be negated first, as
    // FindDevice does.
    return code == -EACCES || code == -EPERM;
}

QString LibUsbErrorText(int code)
{
    // Relaxed order is enough, as only the index itself is read and no other data is published
    // with it.
    return LibUsbErrorText(code, LangIndex.load(std::memory_order_relaxed));
}

QString LibUsbErrorText(int code, std::uint8_t lang)
{
    // Zero is no error and gives a null text.
    if (code == 0)
        return QString();
    const int canonical = LibUsbCanonicalCode(code);
    for (const ErrorText &e : ErrorTexts)
        if (e.Code == canonical)
            return e.Text.Text(lang);
    // Shows the code as the library gave it, not the canonical one, so an unmapped -38 reads
    // "Error -38" and not "Error -100038".
    return QStringLiteral("LibUsb: Error ") + QString::number(code);
}

TLibUsb::~TLibUsb()
{
    // At program end the log writer may already be gone: release quietly.
    FreeLibUsb(false);
}

QString TLibUsb::LibraryFileName()
{
    const QByteArray custom = qgetenv("ZARNEX_LIBUSB");
    // A variable that is set but empty counts as not set.
    if (!custom.isEmpty())
        return QFile::decodeName(custom);
#if defined(_WIN32)
    return QStringLiteral("libusb0.dll");
#else
    return QStringLiteral("libusb-0.1.so.4");
#endif
}

QString TLibUsb::LoadedLibraryPath()
{
    const QString file = LibraryFileName();
    QString path;
#if defined(_WIN32)
    // GetModuleHandleW takes no reference on the module, so nothing is released here, unlike the
    // dlopen branch below.
    if (HMODULE module = GetModuleHandleW(reinterpret_cast<LPCWSTR>(file.utf16()))) {
        wchar_t name[MAX_PATH] = {};
        const DWORD n = GetModuleFileNameW(module, name, MAX_PATH);
        // n is 0 when the call fails, which leaves the path empty and so reports the library as
        // not loaded.
        path = QString::fromWCharArray(name, int(n));
    }
#else
    // Asked without loading: only a library the binding holds is found.
    if (void *module = dlopen(QFile::encodeName(file).constData(), RTLD_LAZY | RTLD_NOLOAD)) {
        Dl_info info{};
        // dladdr finds a library from an address inside it. usb_init serves for this because
        // LoadLibUsb never keeps a library without it.
        const void *symbol = dlsym(module, LibUsbFunctionNames[fn_usb_init]);
        if (symbol && dladdr(symbol, &info) && info.dli_fname)
            path = QFile::decodeName(info.dli_fname);
        // Even with RTLD_NOLOAD a successful dlopen adds a reference; without this release the
        // library would stay in memory after FreeLibUsb.
        dlclose(module);
    }
#endif
    if (path.isEmpty())
        return {};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty when the file no longer exists, for example when it was removed
    // while loaded; the path as reported is given then.
    return canonical.isEmpty() ? path : canonical;
}

int TLibUsb::ResolvedCount() const
{
    // Zero while nothing is bound, because a failed LoadLibUsb and FreeLibUsb both clear the
    // table; once bound, at least the ten required names count.
    int n = 0;
    for (void *f : Functions)
        if (f)
            ++n;
    return n;
}

int TLibUsb::LoadLibUsb()
{
    Log("=============================");
    Log("=    Initialize LibUsb      =");
    Log("=============================");
    // A repeated call keeps the table and the open device and does not run usb_init again.
    if (LibraryHandle)
        return LibUsbBound;

    const QString file = LibraryFileName();
    LogUSBWrite(QStringLiteral("LoadLibrary(\"%1\");").arg(file));
#if defined(_WIN32)
    HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(file.utf16()));
    auto resolve = [&](const char *name) { return reinterpret_cast<void *>(GetProcAddress(module, name)); };
#else
    // RTLD_NOW makes a library with unresolved dependencies fail here instead of in the middle of
    // a later call; RTLD_LOCAL keeps its symbols from being used to resolve other libraries.
    void *module = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    auto resolve = [&](const char *name) { return dlsym(module, name); };
#endif
    if (!module)
        return LibUsbNotLoaded;
    Log("LibUsb loaded!");
    Log("Library initialize...");

    // Names the library lacks become null. That is an error only for those in RequiredFunctions,
    // checked next.
    for (int i = 0; i < LibUsbFunctionCount; ++i)
        Functions[i] = resolve(LibUsbFunctionNames[i]);
    for (LibUsbFunction f : RequiredFunctions) {
        if (!Functions[f]) {
            // The addresses point into the library about to be unloaded, so none may remain.
            // LibraryHandle is still null here, so IsBound stays false and a later call starts
            // from the beginning.
            for (void *&p : Functions)
                p = nullptr;
#if defined(_WIN32)
            FreeLibrary(module);
#else
            dlclose(module);
#endif
            return LibUsbNameMissing;
        }
    }
    // Set only after the check, so a non-null LibraryHandle means that all required functions can
    // be called. FindDevice relies on this and does not test its table entries.
    LibraryHandle = module;
    // The library has to be initialised before any other call to it, and this is the one place
    // where that happens.
    reinterpret_cast<InitFn>(Functions[fn_usb_init])();
    Log("Library initialized!");
    return LibUsbBound;
}

int TLibUsb::FindDevice(UsbThreadUi *ui)
{
    // Without a library nothing is searched, and no message goes to the status bar.
    if (!LibraryHandle)
        return 1;
    Log("Find buses and devices...");
    // Both calls return the number of changes since the previous search. Buses come first, because
    // the devices are looked up on the buses found.
    const int busChanges = reinterpret_cast<CountFn>(Functions[fn_usb_find_busses])();
    const int deviceChanges = reinterpret_cast<CountFn>(Functions[fn_usb_find_devices])();
    Log("Buses and devices found!");
    Log("Device search...");

    for (struct usb_bus *bus = reinterpret_cast<GetBussesFn>(Functions[fn_usb_get_busses])(); bus;
         bus = bus->next) {
        for (struct usb_device *dev = bus->devices; dev; dev = dev->next) {
            if (dev->descriptor.idVendor != InstrumentVendorId ||
                dev->descriptor.idProduct != InstrumentProductId)
                continue;
            // Nothing was plugged in or out since the last pass, so the open and claimed handle is
            // still good and is kept.
            if (busChanges == 0 && deviceChanges == 0 && DeviceHandle)
                return 0;
            // Any change on the buses leads here, even another device being plugged in: the
            // instrument is then closed and opened again.
            if (DeviceHandle) {
                // The buses changed under an open handle: it belongs to a device that may be gone.
                reinterpret_cast<CloseFn>(Functions[fn_usb_close])(DeviceHandle);
                DeviceHandle = nullptr;
            }
            // usb_open reports failure only as null. Clearing errno first keeps an older error
            // from being taken for the reason.
            errno = 0;
            DeviceHandle = reinterpret_cast<OpenFn>(Functions[fn_usb_open])(dev);
            // Saved at once, because the log call below may change errno.
            const int openErrno = errno;
            if (!DeviceHandle) {
                // Listed but not opened: gone again since the search, or no permission for its
                // device node. Searched again on the next pass, like an absent instrument.
                Log("Device NOT opened!");
                if (ui)
                    ui->PrintErrorToStatusBar(IsUsbPermissionError(-openErrno) ? UsbNoPermissionText.Text()
                                                                               : NotConnectedText.Text());
                return 1;
            }
            const int config = reinterpret_cast<HandleIntFn>(Functions[fn_usb_set_configuration])(
                DeviceHandle, InstrumentConfiguration);
            // The interface is claimed only once the configuration is set. After a refused
            // configuration the claim is skipped and counts as 0, so that refused below takes the
            // first error.
            const int claim = config < 0 ? 0
                                         : reinterpret_cast<HandleIntFn>(Functions[fn_usb_claim_interface])(
                                               DeviceHandle, InstrumentInterface);
            if (config < 0 || claim < 0) {
                // A handle that is not configured and claimed is of no use, and kept open it would
                // be reused until the instrument is plugged in again: let it go, so that the next
                // pass opens the instrument afresh. A node opened read-only refuses both for want
                // of permission; that gets the message naming the fix.
                const int refused = config < 0 ? config : claim;
                if (ui)
                    ui->PrintErrorToStatusBar(IsUsbPermissionError(refused) ? UsbNoPermissionText.Text()
                                                                            : LibUsbErrorText(refused));
                Log("Device NOT claimed!");
                reinterpret_cast<CloseFn>(Functions[fn_usb_close])(DeviceHandle);
                DeviceHandle = nullptr;
                return 1;
            }
            Log("Device found!");
            return 0;
        }
    }
    // Reached only when no listed device has the instrument's identifiers; the first match always
    // returns from within the loop.
    Log("Device NOT found!");
    if (DeviceHandle) {
        // The instrument is gone; its handle is of no further use.
        reinterpret_cast<CloseFn>(Functions[fn_usb_close])(DeviceHandle);
        DeviceHandle = nullptr;
    }
    if (ui)
        ui->PrintErrorToStatusBar(NotConnectedText.Text());
    return 1;
}

void TLibUsb::CloseDevice()
{
    if (DeviceHandle) {
        if (Functions[fn_usb_close])
            reinterpret_cast<CloseFn>(Functions[fn_usb_close])(DeviceHandle);
        // The null handle makes the next FindDevice open the instrument even when the search
        // reports no changes.
        DeviceHandle = nullptr;
    }
    Log("Device closed! (DeviceHandle=NULL)");
    Log("--------------");
}

void TLibUsb::FreeLibUsb()
{
    FreeLibUsb(true);
}

void TLibUsb::FreeLibUsb(bool log)
{
    if (log)
        Log("LibUsb close...");
    // The device is closed while usb_close can still be called, that is before the table is
    // cleared and the library unloaded.
    if (DeviceHandle) {
        if (Functions[fn_usb_close])
            reinterpret_cast<CloseFn>(Functions[fn_usb_close])(DeviceHandle);
        DeviceHandle = nullptr;
    }
    // With the entries null, a later transfer returns -ENODEV instead of jumping into unloaded
    // code.
    for (void *&p : Functions)
        p = nullptr;
    if (LibraryHandle) {
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(LibraryHandle));
#else
        dlclose(LibraryHandle);
#endif
        LibraryHandle = nullptr;
    }
    if (log) {
        Log("LibUsb closed!");
        Log("=============================");
    }
}

std::int32_t TLibUsb::WriteData(const void *bytes, int length)
{
    // The library does not check its handle: without an open device nothing is passed to it.
    int result = -ENODEV;
    if (Functions[fn_usb_bulk_write] && DeviceHandle)
        result = reinterpret_cast<BulkFn>(Functions[fn_usb_bulk_write])(
            DeviceHandle, EndpointOut, static_cast<char *>(const_cast<void *>(bytes)), length,
            TransferTimeoutMs);
    // Logged without a device too: -ENODEV is -19 and gets the text "No such device".
    LogTransfer("LibUsb WriteData(), ", bytes, length, result);
    return result;
}

// The buffer must have room for length bytes. The result may be smaller than length when the
// instrument sends less, so the caller has to check it. The call can block for up to
// TransferTimeoutMs.
std::int32_t TLibUsb::ReadData(void *buffer, int length)
{
    int result = -ENODEV;
    if (Functions[fn_usb_bulk_read] && DeviceHandle)
        result = reinterpret_cast<BulkFn>(Functions[fn_usb_bulk_read])(
            DeviceHandle, EndpointIn, static_cast<char *>(buffer), length, TransferTimeoutMs);
    LogTransfer("LibUsb ReadData(), ", buffer, length, result);
    return result;
}
