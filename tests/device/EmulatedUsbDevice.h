#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

// One USB device in an emulated /dev and /sys (the process must run under umockdev's preload
// library). The kernel's usbdevfs requests of the USB library are answered here: configuration and
// interface claims succeed, every bulk OUT transfer is handed to onCommand, which queues the bytes
// that later bulk IN transfers receive. An IN transfer with nothing queued stays pending until the
// library gives it up after its time-out.
class EmulatedUsbDevice
{
public:
    EmulatedUsbDevice(std::uint16_t vendor, std::uint16_t product);
    ~EmulatedUsbDevice();
    EmulatedUsbDevice(const EmulatedUsbDevice &) = delete;
    EmulatedUsbDevice &operator=(const EmulatedUsbDevice &) = delete;

    bool IsReady() const { return ready_; }
    const std::string &Error() const { return error_; }

    // Called for each bulk OUT transfer; queue the answer with Answer().
    std::function<void(const std::vector<std::uint8_t> &)> onCommand;
    void Answer(const std::vector<std::uint8_t> &bytes);
    std::vector<std::vector<std::uint8_t>> Commands() const;

private:
    struct Urb {
        UMockdevIoctlData *Data = nullptr; // the client's urb, referenced while in flight
        int Status = 0;
        std::vector<std::uint8_t> In; // bytes delivered to an IN transfer
        bool In_ = false;
    };
    static int HandleIoctl(UMockdevIoctlBase *handler, UMockdevIoctlClient *client, void *self);
    bool Handle(UMockdevIoctlClient *client);
    void ServeWaiting(); // caller holds the mutex

    UMockdevTestbed *testbed_ = nullptr;
    UMockdevIoctlBase *handler_ = nullptr;
    bool ready_ = false;
    std::string error_;

    mutable std::mutex mutex_;
    std::deque<std::uint8_t> queued_;
    std::deque<Urb> waiting_; // IN transfers without data yet
    std::deque<Urb> done_;    // transfers ready to be reaped
    std::vector<std::vector<std::uint8_t>> commands_;
};
