// The detailed log in a file (the one asked for with --log, or the log file in the user's state
// folder), and a stream that files the engine's console lines into the log.
#pragma once

#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>

// The log file used when the log must stay off the player's screen: brackenmoor.log in the
// user's state folder (empty when there is no state folder).
std::filesystem::path defaultLogFile();

// Sends the log to `file`, its folder made when needed: emptied first, or, with `rotate`,
// appended to and kept under 5 MiB, the older lines moving to two numbered files beside it. Returns false
// with `error` when the file cannot be opened (the log then goes nowhere).
bool logToFile(const std::filesystem::path& file, bool rotate, std::string& error);

// Whether the log is written to standard error (a text mode's, when standard error is not the
// player's screen): a message written there for the player is then not logged a second time.
bool logOnStandardError();
void setLogOnStandardError(bool on);

// An output stream whose lines become debug entries of the log (a line is complete at a line
// feed or a flush).
class LogLineStream : public std::ostream {
   public:
    LogLineStream() : std::ostream(&buffer_) {}

   private:
    class Buffer : public std::streambuf {
       protected:
        int_type overflow(int_type c) override;
        int sync() override;

       private:
        std::string line_;
    };
    Buffer buffer_;
};
