#pragma once

#include "app/TextPair.h"

#include <QString>

#include <cstdint>

class UsbThreadUi;

// Layout of the library's bus and device lists. On Linux the system's own header describes the
// library we load; the Windows build of the library packs its structures and uses 512-byte paths.
#if defined(_WIN32)
#define LIBUSB_PATH_MAX 512
#pragma pack(push, 1)
struct usb_device_descriptor {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint16_t bcdUSB;
    std::uint8_t bDeviceClass;
    std::uint8_t bDeviceSubClass;
    std::uint8_t bDeviceProtocol;
    std::uint8_t bMaxPacketSize0;
    std::uint16_t idVendor;
    std::uint16_t idProduct;
    std::uint16_t bcdDevice;
    std::uint8_t iManufacturer;
    std::uint8_t iProduct;
    std::uint8_t iSerialNumber;
    std::uint8_t bNumConfigurations;
};
struct usb_bus;
struct usb_device {
    usb_device *next, *prev;
    char filename[LIBUSB_PATH_MAX];
    usb_bus *bus;
    usb_device_descriptor descriptor;
    void *config;
    void *dev;
    std::uint8_t devnum;
    std::uint8_t num_children;
    usb_device **children;
};
struct usb_bus {
    usb_bus *next, *prev;
    char dirname[LIBUSB_PATH_MAX];
    usb_device *devices;
    unsigned long location;
    usb_device *root_dev;
};
#pragma pack(pop)
struct usb_dev_handle;
typedef struct usb_dev_handle usb_dev_handle;
#else
#include <usb.h>
#endif

// Every name of the library's interface that the binding looks up, in table order.
enum LibUsbFunction {
    fn_usb_bulk_read,
    fn_usb_bulk_setup_async,
    fn_usb_bulk_write,
    fn_usb_cancel_async,
    fn_usb_claim_interface,
    fn_usb_clear_halt,
    fn_usb_close,
    fn_usb_control_msg,
    fn_usb_device,
    fn_usb_find_busses,
    fn_usb_find_devices,
    fn_usb_free_async,
    fn_usb_get_busses,
    fn_usb_get_descriptor,
    fn_usb_get_descriptor_by_endpoint,
    fn_usb_get_string,
    fn_usb_get_string_simple,
    fn_usb_get_version,
    fn_usb_init,
    fn_usb_install_driver_np,
    fn_usb_install_driver_np_rundll,
    fn_usb_install_needs_restart_np,
    fn_usb_install_service_np,
    fn_usb_install_service_np_rundll,
    fn_usb_interrupt_read,
    fn_usb_interrupt_setup_async,
    fn_usb_interrupt_write,
    fn_usb_isochronous_setup_async,
    fn_usb_open,
    fn_usb_reap_async,
    fn_usb_reap_async_nocancel,
    fn_usb_release_interface,
    fn_usb_reset,
    fn_usb_resetep,
    fn_usb_set_altinterface,
    fn_usb_set_configuration,
    fn_usb_set_debug,
    fn_usb_strerror,
    fn_usb_submit_async,
    fn_usb_touch_inf_file_np,
    fn_usb_touch_inf_file_np_rundll,
    fn_usb_uninstall_service_np,
    fn_usb_uninstall_service_np_rundll,
    LibUsbFunctionCount
};
extern const char *const LibUsbFunctionNames[LibUsbFunctionCount];

// The instrument on the bus.
inline constexpr std::uint16_t InstrumentVendorId = 0x03EB;
inline constexpr std::uint16_t InstrumentProductId = 0x0140;
inline constexpr int InstrumentConfiguration = 1;
inline constexpr int InstrumentInterface = 0;
inline constexpr int EndpointOut = 0x01;
inline constexpr int EndpointIn = 0x82;
inline constexpr int TransferTimeoutMs = 1000;

// Results of LoadLibUsb.
enum : int { LibUsbBound = 0, LibUsbNotLoaded = 1, LibUsbNameMissing = 2 };

// The text of a library result code in the given or the current language. Codes are those of the
// library for Windows; on Linux the library reports the system's error numbers, which are first
// translated so that the same condition gives the same text.
QString LibUsbErrorText(int code);
QString LibUsbErrorText(int code, std::uint8_t lang);
// The library's code translated to the Windows numbering (the identity on Windows).
int LibUsbCanonicalCode(int code);

// True for the results that mean this user may not use the device node: the library gives -13
// (or errno EACCES from a failed open) or -1 (EPERM from a node opened read-only).
bool IsUsbPermissionError(int code);

// The status line when the instrument is on the bus but may not be opened or claimed. The wait
// goes on as for an absent instrument, so that plugging it in again after the fix just works.
inline constexpr TextPair UsbNoPermissionText{
    "Нет прав на доступ к прибору на шине USB: установите правило udev 60-zarnex.rules (или добавьте "
    "пользователя в группу устройства) и подключите прибор заново; программа продолжает его искать.",
    "No permission for the instrument on USB: install the udev rule 60-zarnex.rules (or add the user to "
    "the device's group) and plug the instrument in again; the program keeps trying to find it."};

// The binding of the USB library and the open instrument. Touched only by the USB thread (and by
// its own destruction at program end).
class TLibUsb
{
public:
    TLibUsb() = default;
    ~TLibUsb();
    TLibUsb(const TLibUsb &) = delete;
    TLibUsb &operator=(const TLibUsb &) = delete;

    // The library file loaded: ZARNEX_LIBUSB when set, else the platform's name for it.
    static QString LibraryFileName();
    // The full path of that library file (links resolved, so that it shows the library's
    // version) while the process has it loaded, else an empty text. Safe from any thread.
    static QString LoadedLibraryPath();

    // 0 bound (also when it already was), 1 the library could not be loaded, 2 a required name is
    // missing. Names the library lacks that the program never calls are left unresolved.
    int LoadLibUsb();
    // 0 the instrument is open and claimed (or already was), 1 not found: absent, not opened, or
    // refused its configuration or interface (its handle is closed again, so the next call opens
    // it afresh). Errors of configuration and claim, and the not-found message, go to
    // ui->PrintErrorToStatusBar when ui is given.
    int FindDevice(UsbThreadUi *ui);
    void CloseDevice();
    void FreeLibUsb();

    // One bulk transfer each, logged; the library's result unchanged. Without an open device the
    // library is not called and the result is -ENODEV.
    std::int32_t WriteData(const void *bytes, int length);
    std::int32_t ReadData(void *buffer, int length);

    bool IsBound() const { return LibraryHandle != nullptr; }
    bool IsOpen() const { return DeviceHandle != nullptr; }
    // How many names of the table the loaded library provides.
    int ResolvedCount() const;

    void *LibraryHandle = nullptr;
    usb_dev_handle *DeviceHandle = nullptr;
    void *Functions[LibUsbFunctionCount] = {};

private:
    void FreeLibUsb(bool log);
};

// The one binding of the process.
extern TLibUsb LibUSB;
