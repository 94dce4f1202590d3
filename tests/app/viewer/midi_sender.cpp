// A MIDI source on the JACK server for the tests: two virtual output ports, "a" and "b", then
// commands on standard input, one per line, each answered on standard output once sent. Stamps
// are CLOCK_MONOTONIC nanoseconds taken just before the message is handed to RtMidi.
//   mtc PORT RATECODE FRAME CYCLES FIRSTPIECE
//       time code from the cycle at frame count FRAME, starting at piece FIRSTPIECE, then
//       CYCLES - 1 whole cycles, paced in real time  ->  "mtc T0 T7FIRST T7LAST"
//       (first message; piece 7 of the first whole cycle; the last piece 7)
//   mmc PORT HEX...   one message, e.g. "mmc b F0 7F 01 06 02 F7"  ->  "mmc T"
//   port NAME         opens one more virtual port  ->  "port"
//   quit
#include "monotonic.h"
#include "mtc.h"

#include <rtmidi/RtMidi.h>

#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

class Sender {
public:
    void open(const std::string& name)
    {
        auto out = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "vexo-sender");
        out->openVirtualPort(name);
        m_ports[name] = std::move(out);
    }

    int64_t send(const std::string& port, std::vector<unsigned char> message)
    {
        const int64_t stamp = monotonicNs();
        m_ports.at(port)->sendMessage(&message);
        return stamp;
    }

    std::string mtc(const std::string& port, int rateCode, int64_t frame, int cycles, int firstPiece)
    {
        const double periodNs = 1e9 / (4.0 * mtc::framesPerSecond(rateCode));
        const int64_t start = monotonicNs();
        int64_t first = -1, firstWhole7 = -1, last7 = -1;
        int64_t sent = 0;
        for (int cycle = 0; cycle < cycles; ++cycle, frame += 2) {
            const auto pieces = mtc::quarterFrames(mtc::labelOf(frame, rateCode), rateCode);
            for (int piece = cycle == 0 ? firstPiece : 0; piece < 8; ++piece) {
                sleepUntilNs(start + int64_t(sent++ * periodNs));
                const int64_t stamp = send(port, pieces[piece]);
                if (first < 0)
                    first = stamp;
                if (piece == 7) {
                    last7 = stamp;
                    if (firstWhole7 < 0 && (cycle > 0 || firstPiece == 0))
                        firstWhole7 = stamp;
                }
            }
        }
        std::ostringstream reply;
        reply << "mtc " << first << ' ' << firstWhole7 << ' ' << last7;
        return reply.str();
    }

private:
    std::map<std::string, std::unique_ptr<RtMidiOut>> m_ports;
};

} // namespace

int main()
{
    Sender sender;
    try {
        sender.open("a");
        sender.open("b");
    } catch (const RtMidiError& error) {
        std::cerr << "no JACK MIDI output: " << error.getMessage() << std::endl;
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command, port;
        in >> command;
        if (command == "quit")
            break;
        try {
            if (command == "mtc") {
                int rateCode = 0, cycles = 0, firstPiece = 0;
                int64_t frame = 0;
                in >> port >> rateCode >> frame >> cycles >> firstPiece;
                std::cout << sender.mtc(port, rateCode, frame, cycles, firstPiece) << std::endl;
            } else if (command == "mmc") {
                in >> port;
                std::vector<unsigned char> message;
                unsigned int byte = 0;
                while (in >> std::hex >> byte)
                    message.push_back(static_cast<unsigned char>(byte));
                std::cout << "mmc " << sender.send(port, message) << std::endl;
            } else if (command == "port") {
                in >> port;
                sender.open(port);
                std::cout << "port" << std::endl;
            } else {
                std::cout << "unknown " << command << std::endl;
            }
        } catch (const std::exception& error) {
            std::cout << "error " << error.what() << std::endl;
        }
    }
    return 0;
}
