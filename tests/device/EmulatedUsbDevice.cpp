/*
 * Plays the kernel's side of usbdevfs for one emulated device. The constructor describes the
 * device to umockdev and attaches a handler through which the client's ioctls arrive in Handle. A
 * submitted OUT transfer is finished at once and its bytes go to onCommand; an IN transfer waits
 * until Answer has queued bytes for it. Finished transfers of both kinds pass through done_, from
 * which the reap requests take them in order. One mutex guards the queues and the command list,
 * and it must be free while onCommand runs.
 */
#include "EmulatedUsbDevice.h"

#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

EmulatedUsbDevice::EmulatedUsbDevice(std::uint16_t vendor, std::uint16_t product)
{
    // Without the preload library the emulated node would not be seen by the process, so
    // construction stops here with testbed_ and handler_ still null.
    const char *preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "libumockdev-preload")) {
        error_ = "not running under umockdev-wrapper";
        return;
    }
    testbed_ = umockdev_testbed_new();
    // Device descriptor (18 bytes) and one configuration with one interface and two bulk endpoints,
    // as the bus node hands them out.
    const std::uint8_t bytes[] = {
        0x12,
        0x01,
        0x00,
        0x02,
        0x00,
        0x00,
        0x00,
        0x40,
        std::uint8_t(vendor),
        std::uint8_t(vendor >> 8),
        std::uint8_t(product),
        std::uint8_t(product >> 8),
        0x00,
        0x01,
        0x00,
        0x00,
        0x00,
        0x01,
        0x09,
        0x02,
        0x19,
        0x00,
        0x01,
        0x01,
        0x00,
        0xC0,
        0x32,
        0x09,
        0x04,
        0x00,
        0x00,
        0x02,
        0xFF,
        0x00,
        0x00,
        0x00,
        0x07,
        0x05,
        0x01,
        0x02,
        0x40,
        0x00,
        0x00,
        0x07,
        0x05,
        0x82,
        0x02,
        0x40,
        0x00,
        0x00,
    };
    // The node's content is given to umockdev as hex text, two digits a byte: 0x09 becomes "09".
    std::string desc;
    for (std::uint8_t b : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", b);
        desc += hex;
    }
    char ids[64];
    std::snprintf(ids, sizeof ids, "A: idVendor=%04x\nA: idProduct=%04x\n", vendor, product);
    // P is the sysfs path, N the device node with its content, E the udev properties and A the
    // sysfs attributes. Bus 001 and device 002 have to agree in all of them and with the node path
    // used to attach and detach the handler.
    const std::string text = "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
                             "N: bus/usb/001/002=" +
                             desc +
                             "\n"
                             "E: SUBSYSTEM=usb\nE: DEVNAME=/dev/bus/usb/001/002\nE: DEVTYPE=usb_device\n"
                             "E: BUSNUM=001\nE: DEVNUM=002\n" +
                             ids + "A: busnum=1\nA: devnum=2\n";
    GError *err = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, text.c_str(), &err)) {
        error_ = err ? err->message : "device not added";
        g_clear_error(&err);
        return;
    }
    // The signal carries this object's address as user data, so the object must stay in place
    // while the handler is attached.
    handler_ = static_cast<UMockdevIoctlBase *>(g_object_new(UMOCKDEV_TYPE_IOCTL_BASE, nullptr));
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&EmulatedUsbDevice::HandleIoctl), this);
    if (!umockdev_testbed_attach_ioctl(testbed_, "/dev/bus/usb/001/002", handler_, &err)) {
        error_ = err ? err->message : "ioctl handler not attached";
        g_clear_error(&err);
        return;
    }
    // Reached only when every step succeeded; after an early return error_ holds the reason
    // instead.
    ready_ = true;
}

EmulatedUsbDevice::~EmulatedUsbDevice()
{
    {
        // Transfers still queued here were not reaped, so each still owns the reference taken at
        // submission.
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto *list : {&waiting_, &done_})
            for (Urb &u : *list)
                umockdev_ioctl_data_unref(u.Data);
        waiting_.clear();
        done_.clear();
    }
    // The null checks cover a constructor that returned early.
    if (testbed_ && handler_)
        umockdev_testbed_detach_ioctl(testbed_, "/dev/bus/usb/001/002", nullptr);
    if (handler_)
        g_object_unref(handler_);
    if (testbed_)
        g_object_unref(testbed_);
}

void EmulatedUsbDevice::Answer(const std::vector<std::uint8_t> &bytes)
{
    // Bytes join one continuous stream, so the limits between answers are lost: two answers of 3
    // bytes can fill one transfer with 6. The mutex is not recursive, so a caller must not already
    // hold it.
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.insert(queued_.end(), bytes.begin(), bytes.end());
    ServeWaiting();
}

std::vector<std::vector<std::uint8_t>> EmulatedUsbDevice::Commands() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

void EmulatedUsbDevice::ServeWaiting()
{
    // Pairs the oldest waiting transfer with the oldest bytes until either runs out. With 100
    // bytes queued and buffers of 64, the first transfer gets 64 and the second finishes short
    // with 36.
    while (!waiting_.empty() && !queued_.empty()) {
        // Copying the struct takes no new reference; the one reference to Data passes along with
        // it to done_.
        Urb urb = waiting_.front();
        waiting_.pop_front();
        const auto *u = reinterpret_cast<const usbdevfs_urb *>(urb.Data->data);
        const std::size_t n = std::min<std::size_t>(std::size_t(u->buffer_length), queued_.size());
        urb.In.assign(queued_.begin(), queued_.begin() + std::ptrdiff_t(n));
        queued_.erase(queued_.begin(), queued_.begin() + std::ptrdiff_t(n));
        done_.push_back(std::move(urb));
    }
}

int EmulatedUsbDevice::HandleIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, void *self)
{
    // TRUE tells umockdev that the request was dealt with here.
    return static_cast<EmulatedUsbDevice *>(self)->Handle(client) ? TRUE : FALSE;
}

bool EmulatedUsbDevice::Handle(UMockdevIoctlClient *client)
{
    // Each path below completes the request exactly once, with a result and an errno, before it
    // returns true; the client waits for that completion.
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    switch (request) {
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE:
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    case USBDEVFS_SUBMITURB: {
        // The ioctl argument is a pointer to the client's urb; resolving it fetches a local copy
        // of the struct.
        UMockdevIoctlData *data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        if (!data) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return true;
        }
        auto *u = reinterpret_cast<usbdevfs_urb *>(data->data);
        if (u->type != USBDEVFS_URB_TYPE_BULK) {
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return true;
        }
        // Also makes the urb's buffer field point to local memory, which the copy at reaping time
        // writes into.
        UMockdevIoctlData *buffer = umockdev_ioctl_data_resolve(data, G_STRUCT_OFFSET(usbdevfs_urb, buffer),
                                                                gsize(u->buffer_length), nullptr);
        Urb urb;
        // Keeps the urb alive between submission and reaping; the reap branch or the destructor
        // gives the reference back.
        urb.Data = umockdev_ioctl_data_ref(data);
        std::vector<std::uint8_t> command;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Bit 7 of the endpoint address is the direction: 0x82 is IN, 0x01 is OUT.
            if (u->endpoint & 0x80) {
                urb.In_ = true;
                waiting_.push_back(std::move(urb));
                // Bytes may have been queued before this transfer came, in which case it finishes
                // right away.
                ServeWaiting();
            } else {
                if (buffer)
                    command.assign(buffer->data, buffer->data + buffer->data_len);
                // An empty command is recorded too, though onCommand is not called for it.
                commands_.push_back(command);
                done_.push_back(std::move(urb));
            }
        }
        // Runs after the lock is released, because onCommand is expected to call Answer, which
        // takes the same mutex and would deadlock.
        if (!command.empty() && onCommand)
            onCommand(command);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
        Urb urb;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (done_.empty()) {
                // Neither form of the request blocks here: with nothing finished both report
                // EAGAIN, and the client has to ask again.
                umockdev_ioctl_client_complete(client, -1, EAGAIN);
                return true;
            }
            urb = std::move(done_.front());
            done_.pop_front();
        }
        auto *u = reinterpret_cast<usbdevfs_urb *>(urb.Data->data);
        if (urb.In_) {
            if (!urb.In.empty())
                std::memcpy(u->buffer, urb.In.data(), urb.In.size());
            // May be less than the buffer length, and is 0 for a discarded transfer; an OUT
            // transfer counts as sent in full.
            u->actual_length = int(urb.In.size());
        } else {
            u->actual_length = u->buffer_length;
        }
        u->status = urb.Status;
        UMockdevIoctlData *pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(gpointer), nullptr);
        // Hands back the urb the client submitted, so that it can tell which transfer has ended.
        umockdev_ioctl_data_set_ptr(pointer, 0, urb.Data);
        umockdev_ioctl_data_unref(urb.Data);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_DISCARDURB: {
        // Here the argument is itself the urb's address in the client, so it is compared with
        // client_addr and not with the local copy.
        const gulong address = *reinterpret_cast<const gulong *>(arg->data);
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(waiting_.begin(), waiting_.end(),
                               [&](const Urb &u) { return u.Data->client_addr == address; });
        // A transfer that already got its bytes has left waiting_, so it can no longer be
        // discarded and stays to be reaped normally.
        if (it == waiting_.end()) {
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return true;
        }
        Urb urb = std::move(*it);
        waiting_.erase(it);
        // A discarded transfer still goes through done_, since the client has to reap it; the
        // status tells it that the transfer was cancelled.
        urb.Status = -ENOENT;
        done_.push_back(std::move(urb));
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    default:
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return true;
    }
}
