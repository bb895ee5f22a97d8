// demotracker: a Hotline tracker on the loopback interface that lists a few sample servers,
// so Quillmere can be tried without a network.
//
//   demotracker [PORT]          (5498 by default; 0 picks a free port)
//   demotracker PORT SERVERS    a long list instead: SERVERS made-up servers (at most
//                               65535), in batches of about 8 KiB as large trackers send
//                               them, some without a name or a description
//
// It prints "demotracker: listening on 127.0.0.1:PORT" once it listens, answers each
// client's request with the whole list and closes the connection, and runs until it is
// ended (SIGTERM or SIGINT). The servers' names and descriptions are UTF-8, which the client
// shows as they are with its encoding setting at 0 (no conversion); descriptions use the
// protocol's own line ends, CR and CR LF. The scripts are those the fonts ./run installs
// cover: Latin, Greek, Cyrillic, Armenian, Georgian, Hebrew, Arabic, Chinese and Japanese.

#include "FakeTracker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint16_t kDefaultPort = 5498;
// How long a client may take to send its request.
constexpr int kRequestTimeoutMs = 10000;

volatile std::sig_atomic_t sStop = 0;

void Stop(int)
{
    sStop = 1;
}

FakeServer Server(
    const char* address, uint16_t port, uint16_t users, const char* name, const char* description)
{
    FakeServer server;
    server.address = address;
    server.port = port;
    server.users = users;
    server.name = name;
    server.description = description;
    return server;
}

// Addresses from the ranges set aside for documentation: nothing answers there.
std::vector<FakeServer> SampleServers()
{
    return {
        Server("192.0.2.10", 5500, 12, "Retro Den", "Classic games and chat.\rOpen to all."),
        Server("192.0.2.11", 5500, 3, "Café des Fichiers",
            "Musique, photos et logiciels.\r\nInvités bienvenus."),
        Server("192.0.2.12", 5502, 27, "Größenwahn Archiv", "Alles über Mac-Software\r\nseit 1997"),
        Server("192.0.2.13", 5500, 8, "Ελληνική Αγορά", "Αρχεία και συζήτηση.\rΚαλώς ήρθατε!"),
        Server(
            "198.51.100.20", 5500, 41, "Русский уголок", "Файлы и чат.\r\nГости приветствуются."),
        Server("198.51.100.21", 6000, 5, "日本語サーバー", "ファイルとチャット\r初心者歓迎"),
        Server("198.51.100.22", 5500, 19, "中文聊天室", "文件分享\r\n欢迎光临"),
        Server("198.51.100.23", 5500, 2, "ქართული სერვერი", "ფაილები და ჩატი\rმოგესალმებით"),
        Server("203.0.113.30", 5500, 7, "مقهى الملفات", "ملفات ودردشة\r\nأهلا وسهلا"),
        Server("203.0.113.31", 5500, 4, "שרת עברי", "קבצים וצ'אט\rברוכים הבאים"),
        Server("203.0.113.32", 5500, 11, "Հայկական սերվեր", "Ֆայլեր և զրույց\r\nԲարի գալուստ"),
        Server("203.0.113.33", 40000, 0, "High Port Lounge", "Listens above 32767."),
        Server(
            "203.0.113.34", 5500, 65535, "Crowded House", "As many users as a tracker can tell."),
        Server("203.0.113.35", 5500, 1, "", "A server without a name."),
    };
}

// count made-up servers; every 500th has no name and every 97th no description, so that
// the list's order can be checked with empty cells among the others.
FakeReply ManyServers(size_t count)
{
    FakeReply reply;
    reply.servers = FakeTracker::Servers(count);
    for (size_t index = 0; index < count; index++) {
        if (index % 500 == 499)
            reply.servers[index].name.clear();
        if (index % 97 == 96)
            reply.servers[index].description.clear();
    }
    for (size_t index = 180; index < count; index += 180)
        reply.batchBreaks.insert(index);
    return reply;
}

int Listen(uint16_t* port)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return -1;
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(*port);
    socklen_t length = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || listen(listener, 16) != 0
        || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

bool ReadRequest(int client, char* request, size_t size)
{
    size_t done = 0;
    while (done < size) {
        pollfd fd = { client, POLLIN, 0 };
        if (poll(&fd, 1, kRequestTimeoutMs) <= 0)
            return false;
        const ssize_t received = recv(client, request + done, size - done, 0);
        if (received <= 0)
            return false;
        done += static_cast<size_t>(received);
    }
    return true;
}

void Answer(int client, const std::string* reply)
{
    char request[6];
    if (ReadRequest(client, request, sizeof(request)) && std::memcmp(request, "HTRK", 4) == 0) {
        size_t sent = 0;
        while (sent < reply->size()) {
            const ssize_t count
                = send(client, reply->data() + sent, reply->size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                break;
            sent += static_cast<size_t>(count);
        }
    }
    close(client);
}

bool ParsePort(const char* text, uint16_t* port)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 65535)
        return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    uint16_t port = kDefaultPort;
    uint16_t count = 0;
    if (argc > 3 || (argc >= 2 && !ParsePort(argv[1], &port))
        || (argc == 3 && (!ParsePort(argv[2], &count) || count == 0))) {
        std::fprintf(stderr, "usage: demotracker [PORT [SERVERS]]\n");
        return 2;
    }

    FakeReply sample;
    if (count > 0)
        sample = ManyServers(count);
    else
        sample.servers = SampleServers();
    // Lives until the process ends: threads answering clients read it.
    static const std::string reply = FakeTracker::Build(sample);

    const int listener = Listen(&port);
    if (listener < 0) {
        std::fprintf(
            stderr, "demotracker: cannot listen on 127.0.0.1:%u: %s\n", port, std::strerror(errno));
        return 1;
    }
    struct sigaction action { };
    action.sa_handler = Stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::printf("demotracker: listening on 127.0.0.1:%u\n", port);
    std::fflush(stdout);

    while (sStop == 0) {
        pollfd fd = { listener, POLLIN, 0 };
        if (poll(&fd, 1, -1) <= 0)
            continue;
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // A client that says nothing holds only its own thread, for a while.
        std::thread(Answer, client, &reply).detach();
    }
    close(listener);
    return 0;
}
