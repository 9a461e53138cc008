// Calls from the platform side back into the game: a message to a named object and method with
// one string argument. Messages are queued and delivered on the main thread at the next frame.
#pragma once
#include <string>

namespace sdk::native {

class NativeMessages {
public:
    // Queues the message on the current engine (the pump system is added on first use).
    // `delayFrames` more frames pass before delivery (a platform popup that takes a while to answer).
    static void Post(std::string objectName, std::string method, std::string argument, int delayFrames = 0);
    // Delivers queued messages now; returns how many reached an object.
    static int DeliverPending();
};

}  // namespace sdk::native
