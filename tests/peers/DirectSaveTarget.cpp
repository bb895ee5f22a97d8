// A drop target for tests, as a file manager's folder window that speaks XDND (version 5)
// with direct save: an X11 window that names the file in its folder and asks the source to
// save it there. Plain Xlib, nothing of the kit or of Qt.
//
// Usage: direct-save-target X Y WIDTH HEIGHT FOLDER LOG [silent]
// Prints "ready" once its window is on screen, takes one drop, appends what it got to LOG
// ("offered", "address", "answer" lines) and ends. With "silent" it never answers the
// source, as a target that hangs. It ends by itself after a minute in any case.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Shared by every helper below; main sets both before any helper runs.
Display* sDisplay = nullptr;
Window sWindow = 0;

Atom Intern(const char* name)
{
    // With only_if_exists False the atom is created when the server does not have it yet.
    return XInternAtom(sDisplay, name, False);
}

// A path as it goes into a file address: every byte but letters, digits, "-._~/" escaped.
std::string Escaped(const std::string& path)
{
    std::string escaped;
    for (unsigned char byte : path) {
        if (isalnum(byte) != 0 || strchr("-._~/", byte) != nullptr) {
            escaped += static_cast<char>(byte);
        } else {
            char code[4];
            // A space, 0x20, becomes "%20"; code has room for '%', two hex digits and the
            // terminator, so "/tmp/my file" becomes "/tmp/my%20file".
            std::snprintf(code, sizeof code, "%%%02X", byte);
            escaped += code;
        }
    }
    return escaped;
}

// Waits for the next event for at most milliseconds; false on time-out.
bool NextEvent(XEvent* event, int milliseconds)
{
    // XPending reads whatever the connection already holds, and poll sleeps on the connection's
    // descriptor for the time left, so the loop ends once an event is queued or the deadline
    // passes.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (XPending(sDisplay) == 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            return false;
        pollfd descriptor { ConnectionNumber(sDisplay), POLLIN, 0 };
        // The poll result is ignored; the loop checks XPending and the clock again either way.
        poll(&descriptor, 1, static_cast<int>(left));
    }
    XNextEvent(sDisplay, event);
    return true;
}

std::string ReadProperty(Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so at most 16384 bytes come back; the property is not
    // deleted, and a failed read, a missing property or a format other than 8 gives an empty
    // string.
    if (XGetWindowProperty(sDisplay, window, property, 0, 4096, False, AnyPropertyType, &type,
            &format, &count, &after, &data)
            != Success
        || data == nullptr)
        return std::string();
    std::string value;
    if (format == 8)
        value.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return value;
}

std::vector<Atom> OfferedTypes(const XClientMessageEvent& enter)
{
    std::vector<Atom> types;
    Window source = static_cast<Window>(enter.data.l[0]);
    // Bit 0 of the second data word in XdndEnter says the source offers more than three types,
    // which are then read from its XdndTypeList property, capped at 1024 atoms.
    if ((enter.data.l[1] & 1) != 0) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(sDisplay, source, Intern("XdndTypeList"), 0, 1024, False, XA_ATOM,
                &type, &format, &count, &after, &data)
                == Success
            && data != nullptr) {
            auto* atoms = reinterpret_cast<Atom*>(data);
            types.assign(atoms, atoms + count);
            XFree(data);
        }
    } else {
        // Otherwise up to three types travel in words 2 to 4, and a zero word is an empty slot.
        for (int index = 2; index < 5; index++) {
            if (enter.data.l[index] != 0)
                types.push_back(static_cast<Atom>(enter.data.l[index]));
        }
    }
    return types;
}

void SendClientMessage(Window to, Atom type, long a, long b, long c, long d, long e)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = sDisplay;
    event.xclient.window = to;
    event.xclient.message_type = type;
    // Format 32 lets the five values travel as longs; the event is flushed at once because the
    // caller may go straight into waiting for a reply.
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = d;
    event.xclient.data.l[4] = e;
    XSendEvent(sDisplay, to, False, NoEventMask, &event);
    XFlush(sDisplay);
}

} // namespace

int main(int argc, char** argv)
{
    // Bad usage exits with 2, and a display or log file that cannot be opened exits with 1; the
    // numbers are read with atoi and not checked further.
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT FOLDER LOG [silent]\n", argv[0]);
        return 2;
    }
    int x = std::atoi(argv[1]);
    int y = std::atoi(argv[2]);
    unsigned width = static_cast<unsigned>(std::atoi(argv[3]));
    unsigned height = static_cast<unsigned>(std::atoi(argv[4]));
    std::string folder = argv[5];
    FILE* log = std::fopen(argv[6], "a");
    bool silent = argc > 7 && std::strcmp(argv[7], "silent") == 0;
    sDisplay = XOpenDisplay(nullptr);
    if (sDisplay == nullptr || log == nullptr)
        return 1;

    XSetWindowAttributes attributes {};
    // Override-redirect keeps a window manager from moving or framing the window, so it stays
    // exactly where the arguments place it.
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(sDisplay, DefaultScreen(sDisplay));
    attributes.event_mask = StructureNotifyMask | PropertyChangeMask;
    sWindow = XCreateWindow(sDisplay, DefaultRootWindow(sDisplay), x, y, width, height, 0,
        CopyFromParent, InputOutput, DefaultVisual(sDisplay, DefaultScreen(sDisplay)),
        CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    long version = 5;
    // XdndAware holds the protocol version this target speaks; sources look for this property
    // before sending any XDND message.
    XChangeProperty(sDisplay, sWindow, Intern("XdndAware"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&version), 1);
    XMapRaised(sDisplay, sWindow);
    XEvent event;
    // Waits for MapNotify, giving up once no event comes for ten seconds; XSync then makes sure
    // the server has handled every request before "ready" is printed.
    while (NextEvent(&event, 10000) && event.type != MapNotify) { }
    XSync(sDisplay, False);
    std::printf("ready\n");
    std::fflush(stdout);

    const Atom enterAtom = Intern("XdndEnter");
    const Atom positionAtom = Intern("XdndPosition");
    const Atom statusAtom = Intern("XdndStatus");
    const Atom leaveAtom = Intern("XdndLeave");
    const Atom dropAtom = Intern("XdndDrop");
    const Atom finishedAtom = Intern("XdndFinished");
    const Atom copyAtom = Intern("XdndActionCopy");
    const Atom directSave = Intern("XdndDirectSave0");
    const Atom plainText = Intern("text/plain");
    const Atom selection = Intern("XdndSelection");

    bool offered = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!NextEvent(&event, 500))
            continue;
        if (event.type != ClientMessage)
            continue;
        const XClientMessageEvent& message = event.xclient;
        Window source = static_cast<Window>(message.data.l[0]);
        if (message.message_type == enterAtom) {
            // Each XdndEnter starts over, and offered becomes true only when XdndDirectSave0 is
            // among the source's types.
            offered = false;
            for (Atom type : OfferedTypes(message))
                offered = offered || type == directSave;
        } else if (message.message_type == positionAtom) {
            if (!silent) {
                // Accepts every position: bit 0 of word 1 means the drop is welcome, word 4 names
                // the copy action, and the zero rectangle asks the source to keep sending
                // positions.
                SendClientMessage(source, statusAtom, static_cast<long>(sWindow), 1, 0, 0,
                    static_cast<long>(copyAtom));
            }
        } else if (message.message_type == leaveAtom) {
            offered = false;
        } else if (message.message_type == dropAtom) {
            std::fprintf(log, "offered %s\n", offered ? "direct save" : "nothing");
            std::fflush(log);
            // A silent target logs the drop but sends no XdndFinished and keeps waiting until the
            // one-minute deadline.
            if (silent)
                continue;
            std::string answer = "-";
            if (offered) {
                std::string name = ReadProperty(source, directSave);
                char host[256] = "";
                // Passing one less than the buffer size leaves its last byte zero, so the name
                // stays terminated even if it is cut short.
                gethostname(host, sizeof host - 1);
                std::string address = "file://" + std::string(host) + Escaped(folder + "/" + name);
                std::fprintf(log, "address %s\n", address.c_str());
                std::fflush(log);
                // The address replaces the file name in the same property on the source window,
                // then the selection request asks the source to convert to XdndDirectSave0 into a
                // property of that name on this window, with the drop's timestamp.
                XChangeProperty(sDisplay, source, directSave, plainText, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(address.data()),
                    static_cast<int>(address.size()));
                XConvertSelection(sDisplay, selection, directSave, directSave, sWindow,
                    static_cast<Time>(message.data.l[2]));
                XFlush(sDisplay);
                XEvent reply;
                auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (std::chrono::steady_clock::now() < until) {
                    // Other events that come during the twenty-second wait are dropped; if no
                    // SelectionNotify comes, or it carries no property, the answer stays "-".
                    if (NextEvent(&reply, 500) && reply.type == SelectionNotify) {
                        if (reply.xselection.property != None)
                            answer = ReadProperty(sWindow, directSave);
                        break;
                    }
                }
            }
            std::fprintf(log, "answer %s\n", answer.c_str());
            std::fflush(log);
            // Only the answer "S" marks the drop as accepted with the copy action; the loop then
            // ends, so each run takes a single drop.
            SendClientMessage(source, finishedAtom, static_cast<long>(sWindow),
                answer == "S" ? 1 : 0, answer == "S" ? static_cast<long>(copyAtom) : 0, 0, 0);
            break;
        }
    }
    std::fclose(log);
    XCloseDisplay(sDisplay);
    return 0;
}
