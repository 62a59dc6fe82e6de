// The speaker that talks to speech-dispatcher. Its client library is loaded with dlopen when
// speech is first turned on, so the game starts and plays where it is not installed; the
// library's header gives the functions' types.
#include <dlfcn.h>
#include <libspeechd.h>
#include <pthread.h>
#include <spdlog/spdlog.h>

#include <csignal>
#include <cstdlib>
#include <ctime>

#include "platform/Speech.h"

namespace platform {

namespace {

constexpr const char* LIBRARY = "libspeechd.so.2";

// The library's functions the speaker calls, looked up once.
struct SpeechLibrary {
    decltype(&spd_open2) open = nullptr;
    decltype(&spd_say) say = nullptr;
    decltype(&spd_cancel) cancel = nullptr;
    decltype(&spd_close) close = nullptr;
};

// Loads the library and looks its functions up; null with the reason in `why` when it cannot.
const SpeechLibrary* speechLibrary(std::string& why) {
    static SpeechLibrary library;
    if (library.open != nullptr) return &library;
    void* handle = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        SPDLOG_WARN("Cannot load {}: {}", LIBRARY, dlerror());
        why = "speech-dispatcher's library is not installed (Debian's package libspeechd2)";
        return nullptr;
    }
    SpeechLibrary found;
    found.open = reinterpret_cast<decltype(&spd_open2)>(dlsym(handle, "spd_open2"));
    found.say = reinterpret_cast<decltype(&spd_say)>(dlsym(handle, "spd_say"));
    found.cancel = reinterpret_cast<decltype(&spd_cancel)>(dlsym(handle, "spd_cancel"));
    found.close = reinterpret_cast<decltype(&spd_close)>(dlsym(handle, "spd_close"));
    if (found.open == nullptr || found.say == nullptr || found.cancel == nullptr || found.close == nullptr) {
        SPDLOG_WARN("{} lacks the functions the game calls", LIBRARY);
        why = "speech-dispatcher's library is too old";
        dlclose(handle);
        return nullptr;
    }
    library = found;
    return &library;
}

// The first sentence of the library's reason, for the player's one line (the log has it all):
// "Error: Can't connect to unix socket /run/x: No such file. Autospawn: ..." gives "Can't connect
// to unix socket /run/x: No such file".
std::string firstSentence(std::string reason) {
    for (char& c : reason)
        if (c == '\n' || c == '\r') c = ' ';
    if (reason.rfind("Error: ", 0) == 0) reason.erase(0, 7);
    if (const auto end = reason.find(". "); end != std::string::npos) reason.erase(end);
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.')) reason.pop_back();
    return reason.empty() ? "no reason given" : reason;
}

// Runs `call` with SIGPIPE blocked on this thread, and takes back a SIGPIPE it raised: the library
// writes to its socket without guarding against a server that went away, and the signal would
// end the game.
template <typename Call>
auto withoutBrokenPipeSignal(Call call) {
    sigset_t brokenPipe;
    sigset_t previous;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &previous);
    sigset_t pending;
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    auto result = call();
    sigpending(&pending);
    if (!pendingBefore && sigismember(&pending, SIGPIPE) == 1) {
        const timespec noWait{0, 0};
        sigtimedwait(&brokenPipe, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

class SpeechDispatcher final : public Speaker {
   public:
    SpeechDispatcher(const SpeechLibrary& library, SPDConnection* connection)
        : library_(library), connection_(connection) {}
    ~SpeechDispatcher() override {
        withoutBrokenPipeSignal([this] {
            library_.close(connection_);
            return 0;
        });
    }
    SpeechDispatcher(const SpeechDispatcher&) = delete;
    SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;

    bool say(const std::string& text) override {
        // Lines of the story are text: said in turn, each after the one before.
        const int id =
            withoutBrokenPipeSignal([&] { return library_.say(connection_, SPD_TEXT, text.c_str()); });
        if (id >= 0) return true;
        SPDLOG_WARN("speech-dispatcher did not take a line to say (the server may have stopped)");
        return false;
    }
    void stop() override {
        withoutBrokenPipeSignal([this] { return library_.cancel(connection_); });
    }

   private:
    const SpeechLibrary& library_;
    SPDConnection* connection_;
};

}  // namespace

std::unique_ptr<Speaker> openSpeechDispatcher(std::string& why) {
    const SpeechLibrary* library = speechLibrary(why);
    if (library == nullptr) return nullptr;
    char* error = nullptr;
    // The server is started when it is installed and not running (autospawn).
    SPDConnection* connection =
        library->open("brackenmoor", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    if (connection == nullptr) {
        const std::string reason = error != nullptr ? error : "no reason given";
        std::free(error);
        SPDLOG_WARN("Cannot connect to speech-dispatcher: {}", reason);
        why = "cannot reach speech-dispatcher (" + firstSentence(reason) + ")";
        return nullptr;
    }
    std::free(error);
    SPDLOG_INFO("Speaking through speech-dispatcher.");
    return std::make_unique<SpeechDispatcher>(*library, connection);
}

}  // namespace platform
