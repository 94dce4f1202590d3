// Start to first picture: the viewer (OpenAL's null output) beside ffplay (SDL's dummy sound), each
// started ten times on the same movie and display; one X11 poller in this process times both, from
// the start of the process to the first poll that finds the movie's colours in its window (a patch
// away from the viewer's overlay). Medians; the ratio is viewer / ffplay (below 1 the viewer is
// quicker). Without a display an Xvfb is started.
//   viewer_first_frame_bench [--viewer PATH] [MOVIE]
//     --viewer  another build of the viewer (an earlier one, for figures before a change)
//     MOVIE     default: sample_2048x1024.mp4 of $VEXO_TEST_MEDIA (tools/make_test_media.sh
//               --sample DIR makes it)
#include "xvfb_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 10;
constexpr double kTimeoutS = 20.0;

// Windows of other programs come and go while the poller walks them: a request on one that has just
// gone fails (BadWindow, BadMatch), which Xlib's default handler would make fatal. The failed call
// returns its error, and the poller moves on.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

struct Poller {
    Display* display = (XSetErrorHandler(ignoreError), XOpenDisplay(nullptr));
    Atom pidAtom = display ? XInternAtom(display, "_NET_WM_PID", False) : None;

    ~Poller()
    {
        if (display)
            XCloseDisplay(display);
    }

    // The viewable top-level window of pid, or None.
    Window windowOf(pid_t pid) const
    {
        Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = None;
        if (pidAtom == None || !XQueryTree(display, root, &root, &parent, &children, &count))
            return None;
        for (unsigned i = 0; i < count && found == None; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                    &after, &data)
                    == Success
                && data) {
                XWindowAttributes attributes;
                if (items == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid
                    && XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
                    && attributes.width > 200)
                    found = children[i];
                XFree(data);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    // True when a patch at a fifth of the window's width and height holds the picture's colours
    // (the window shows black before the first picture).
    bool showsPicture(Window window) const
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            return false;
        const int w = 96, h = 96;
        XImage* image = XGetImage(
            display, window, attributes.width / 5, attributes.height / 5, w, h, AllPlanes, ZPixmap);
        if (!image)
            return false;
        long sum = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                sum += long((p >> 16) & 0xff) + long((p >> 8) & 0xff) + long(p & 0xff);
            }
        }
        XDestroyImage(image);
        return sum / (w * h) > 60;
    }
};

// Seconds from the spawn to the first picture, or nothing within the time-out; windowShown gets the
// seconds to its window's mapping.
std::optional<double> firstPicture(const Poller& poller, std::vector<std::string> argv,
    const std::vector<std::string>& environment, double& windowShown)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> args, envp;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0)
        return std::nullopt;
    std::optional<double> seconds;
    Window window = None;
    while (std::chrono::duration<double>(Clock::now() - start).count() < kTimeoutS) {
        if (window == None) {
            window = poller.windowOf(pid);
            if (window != None)
                windowShown = std::chrono::duration<double>(Clock::now() - start).count();
        }
        if (window != None && poller.showsPicture(window)) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = 0;
            break;
        }
        usleep(2000);
    }
    if (pid) {
        // ffplay can hang in its exit on SIGTERM: after a grace period the process is killed.
        kill(pid, SIGTERM);
        for (int i = 0; i < 300 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
            usleep(10000);
        if (waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    return seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    std::string viewerProgram = VEXO_VIEWER;
    std::string movie;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--viewer" && i + 1 < argc)
            viewerProgram = argv[++i];
        else
            movie = arg;
    }
    const char* media = std::getenv("VEXO_TEST_MEDIA");
    if (movie.empty())
        movie = std::string(media ? media : "build/test/media") + "/sample_2048x1024.mp4";
    if (!std::ifstream(movie)) {
        std::fprintf(stderr, "%s is missing: tools/make_test_media.sh --sample DIR makes it\n", movie.c_str());
        return 1;
    }
    viewerbench::XvfbSession xvfb;
    Poller poller;
    if (!poller.display) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    // The viewer's window seeded at the screen's corner, 2048 x 1024, like ffplay's.
    char config[] = "/tmp/vexo_bench_config_XXXXXX";
    if (!mkdtemp(config))
        return 1;
    const std::string folder = std::string(config) + "/vexo.invalid";
    mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/VEXO-Vistel.conf") << "[commonSettings]\nx=0\ny=0\nwidth=2048\nheight=1024\n";

    std::vector<double> viewer, ffplay, viewerWindow, ffplayWindow;
    int viewerMissed = 0, ffplayMissed = 0;
    for (int run = 0; run < kRuns; ++run) {
        double shown = 0;
        // A viewer that never showed a picture will not in later runs either.
        const bool tryViewer = run == 0 || !viewer.empty();
        if (!tryViewer)
            ++viewerMissed;
        else if (auto s = firstPicture(poller, { viewerProgram, movie },
                     { "ALSOFT_DRIVERS=null", std::string("XDG_CONFIG_HOME=") + config,
                         "DBUS_SESSION_BUS_ADDRESS=disabled:" },
                     shown)) {
            viewer.push_back(*s);
            viewerWindow.push_back(shown);
        } else
            ++viewerMissed;
        if (auto s = firstPicture(poller,
                { "ffplay", "-hide_banner", "-loglevel", "error", "-left", "0", "-top", "0", "-x", "2048", "-y", "1024",
                    movie },
                { "SDL_AUDIODRIVER=dummy" }, shown)) {
            ffplay.push_back(*s);
            ffplayWindow.push_back(shown);
        } else
            ++ffplayMissed;
    }
    std::remove((folder + "/VEXO-Vistel.conf").c_str());
    rmdir(folder.c_str());
    rmdir(config);

    std::printf("start to first picture, %s, viewer %s, median of %d runs each\n", movie.c_str(),
        viewerProgram.c_str(), kRuns);
    std::printf("  ffplay: %.3f s, window at %.3f s (%d without a picture in %.0f s)\n", median(ffplay),
        median(ffplayWindow), ffplayMissed, kTimeoutS);
    if (viewer.empty()) {
        std::printf("  viewer: no picture in %.0f s in any run (does the engine load movies yet?)\n", kTimeoutS);
        return 0;
    }
    std::printf("  viewer: %.3f s, window at %.3f s (%d without a picture)\n", median(viewer),
        median(viewerWindow), viewerMissed);
    std::printf("  ratio viewer / ffplay: %.2f (goal <= 1.3)\n", median(viewer) / median(ffplay));
    return 0;
}
