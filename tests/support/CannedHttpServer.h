// A small HTTP/1.1 server for tests: 127.0.0.1 on a port the system picks, one thread, canned
// answers by path. Never reaches beyond the loopback interface.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Answers HTTP requests on one background thread, one connection at a time. Serve accepts a
// connection, and Handle reads the request, counts it, picks the answer by path and writes it as
// the answer's mode asks. Serve then closes the connection, so a stalled or delayed request holds
// up those that connect after it. Answers, counts and the last request are shared with the test's
// thread under m_mutex, which lets a test call Set and read the counts while the server runs.
class CannedHttpServer {
public:
    enum class Mode {
        Normal,    // status line, headers, Content-Length, body
        Stall,     // reads the request and answers nothing until the client closes or the server stops
        Truncated, // announces twice the body's length, sends the body and closes
        Chunked,   // the body in chunks of 100 bytes
        Delayed,   // as Normal after delayMs
    };
    struct Answer {
        // Not explicit, so a bare status or a braced list converts where an Answer is expected.
        // Handle relies on the defaults too: for an unknown path it changes only the status.
        Answer(int status = 200, std::string body = "", std::string headers = "", Mode mode = Mode::Normal,
               int delayMs = 0)
            : status(status), body(std::move(body)), headers(std::move(headers)), mode(mode), delayMs(delayMs)
        {
        }
        int status = 200;
        std::string body;
        std::string headers; // extra header lines, each ending in "\r\n"
        Mode mode = Mode::Normal;
        int delayMs = 0;
    };

    CannedHttpServer()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 makes the system pick a free port, which getsockname reads back below. If bind or
        // listen fails, m_port stays 0.
        address.sin_port = 0;
        const int on = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(m_listen, 16) == 0) {
            socklen_t length = sizeof address;
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
            m_port = ntohs(address.sin_port);
        }
        m_thread = std::thread([this] { Serve(); });
    }
    ~CannedHttpServer()
    {
        // The flag must be set before the join, as Serve ends only on it; the polls of 20 ms let
        // it be seen soon. The listening socket is closed last because the thread uses it until it
        // ends.
        m_stop = true;
        m_thread.join();
        close(m_listen);
    }

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    void Set(const std::string& path, Answer answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Replaces an earlier answer to the path. Handle works on its own copy, so a request
        // already being answered keeps the old one.
        m_answers[path] = std::move(answer);
    }
    int Requests(const std::string& path) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_requests.find(path);
        return it == m_requests.end() ? 0 : it->second;
    }
    // How many answers to `path` went out as canned, their connection closed after them (a stalled
    // request, or one whose client left before its answer, counts in Requests only).
    int AnswersSent(const std::string& path) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_answersSent.find(path);
        return it == m_answersSent.end() ? 0 : it->second;
    }
    std::string LastRequest() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastRequest;
    }

    // A port on which nothing listens.
    static int ClosedPort()
    {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Bound but never put to listen: the bind with port 0 only serves to learn a free port
        // number.
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        close(s);
        return ntohs(address.sin_port);
    }

private:
    static void SendAll(int fd, const std::string& data)
    {
        size_t sent = 0;
        while (sent < data.size()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
            // connection into an error return; otherwise SIGPIPE could end the whole test process.
            const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }
    // Waits for the stop or the time, in short steps.
    void Wait(int ms) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_stop && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    void Serve()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            const int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            const std::optional<std::string> answered = Handle(fd);
            // Closed before the count rises, so a test that sees AnswersSent grow knows the
            // connection is already closed on this side.
            close(fd);
            if (answered) {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_answersSent[*answered];
            }
        }
    }

    // The path answered, once its answer went out.
    std::optional<std::string> Handle(int fd)
    {
        std::string request;
        char buffer[4096];
        // Reads up to the blank line that ends the headers; a request body is not waited for. A
        // client that leaves earlier is not counted in m_requests.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && !m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return std::nullopt;
            request.append(buffer, static_cast<size_t>(n));
        }
        const size_t sp1 = request.find(' ');
        const size_t sp2 = request.find(' ', sp1 + 1);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4,
        // "/a". A query string stays part of the path and must be in the key given to Set.
        const std::string path = sp1 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
        Answer answer;
        {
            // Held only for the lookup, never while waiting or sending, so a test can see a
            // stalled request in Requests while it still hangs.
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_requests[path];
            m_lastRequest = request;
            const auto it = m_answers.find(path);
            if (it == m_answers.end())
                answer.status = 404;
            else
                answer = it->second;
        }
        const std::string statusLine = "HTTP/1.1 " + std::to_string(answer.status) + " Canned\r\n";
        switch (answer.mode) {
        case Mode::Stall:
            // Until the client gives up (or the server stops).
            while (!m_stop) {
                pollfd p{fd, POLLIN, 0};
                // Further data is read and dropped; a result of 0 or less means that the client
                // closed or the connection failed.
                if (poll(&p, 1, 20) > 0 && recv(fd, buffer, sizeof buffer, 0) <= 0)
                    return std::nullopt;
            }
            return std::nullopt;
        case Mode::Delayed:
            // A stop cuts the wait short, and the answer is still sent.
            Wait(answer.delayMs);
            [[fallthrough]];
        case Mode::Normal:
            SendAll(fd, statusLine + answer.headers + "Content-Length: " + std::to_string(answer.body.size()) +
                            "\r\nConnection: close\r\n\r\n" + answer.body);
            return path;
        case Mode::Truncated:
            // The extra 10 keeps the announced length above the real one even for an empty body: 5
            // bytes are announced as 20, none as 10.
            SendAll(fd, statusLine + answer.headers + "Content-Length: " + std::to_string(2 * answer.body.size() + 10) +
                            "\r\nConnection: close\r\n\r\n" + answer.body);
            return path;
        case Mode::Chunked: {
            std::string out = statusLine + answer.headers + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
            // Sizes are written in hexadecimal: a body of 250 bytes gives chunks headed 64, 64 and
            // 32, then the closing chunk of size 0. An empty body gives the closing chunk alone.
            for (size_t at = 0; at < answer.body.size(); at += 100) {
                const std::string piece = answer.body.substr(at, 100);
                char size[16];
                std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
                out += size + piece + "\r\n";
            }
            out += "0\r\n\r\n";
            SendAll(fd, out);
            return path;
        }
        }
        return std::nullopt;
    }

    int m_listen = -1;
    int m_port = 0;
    // Atomic because the destructor sets it while the server thread reads it without the mutex.
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::map<std::string, int> m_requests;
    std::map<std::string, int> m_answersSent;
    std::string m_lastRequest;
    std::thread m_thread;
};
