// Speaking text aloud, for the window's self-voicing mode: a speaker says lines in the order it
// is given them and stops when asked. The real one talks to speech-dispatcher through its client
// library, loaded only when speech is turned on; tests give a recording one.
#pragma once

#include <memory>
#include <string>

namespace platform {

class Speaker {
   public:
    virtual ~Speaker() = default;
    // Queues `text` (plain text, one line) to be said after what is being said. False when it
    // could not be handed over (the speech server went away): nothing more will be said.
    virtual bool say(const std::string& text) = 0;
    // Stops what is being said and drops what is queued.
    virtual void stop() = 0;
};

// Opens a connection to speech-dispatcher: loads its client library (libspeechd.so.2) the first
// time and connects (starting the server when it is installed but not running). Null, with the
// reason in `why` (one sentence for the player), when the library is not installed or the server
// cannot be reached. The library stays loaded once loaded.
std::unique_ptr<Speaker> openSpeechDispatcher(std::string& why);

}  // namespace platform
