#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace wl::test {

// Client threads that load a server until the load is destroyed: `count` threads, each
// running `client(port, manner, seed, over, answered)` with its own manner (0 … count-1) and
// seed (firstSeed + manner). A client goes on until `over` is set and adds the responses it
// got to `answered`. The destructor sets `over` and joins the threads.
class ClientLoad
{
public:
    template <typename Client>
    ClientLoad(Client client, int port, int count, unsigned firstSeed)
    {
        for (int manner = 0; manner < count; ++manner)
            m_threads.emplace_back(client, port, manner, firstSeed + unsigned(manner), std::cref(m_over),
                                   std::ref(m_answered));
    }
    ~ClientLoad()
    {
        m_over = true;
        for (std::thread &t : m_threads)
            t.join();
    }
    ClientLoad(const ClientLoad &) = delete;
    ClientLoad &operator=(const ClientLoad &) = delete;

    // Responses the clients have got so far.
    int answered() const { return m_answered; }

private:
    std::atomic<bool> m_over{false};
    std::atomic<int> m_answered{0};
    std::vector<std::thread> m_threads;
};

} // namespace wl::test
