// Measures start-up as the user sees it: from exec to the main window mapped and fully painted on
// the X server, for the passport program and for a small Qt Widgets window (bench/
// startup_reference), whole process against whole process, in turn. Run it under Xvfb:
//   xvfb-run -a -s '-screen 0 1024x768x24' build/bench/startup_bench [ROUNDS]
// A window counts as painted from the first moment its contents are what they settle to (a
// blinking text cursor shows one of two pictures, so any picture seen after the settling counts).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kSettleMs = 1500;     // by then both windows are long painted
constexpr double kBlinkSpanMs = 1200;  // pictures collected after settling: over two blinks
constexpr double kTarget = 1.2;

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The mapped top-level windows of the screen.
std::vector<xcb_window_t> MappedWindows(xcb_connection_t* x, xcb_window_t root) {
    std::vector<xcb_window_t> found;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr);
    if (tree == nullptr) {
        return found;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        cookies.push_back(xcb_get_window_attributes(x, children[i]));
    }
    for (int i = 0; i < count; ++i) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(x, cookies[std::size_t(i)], nullptr);
        if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            !attributes->override_redirect) {
            found.push_back(children[i]);
        }
        std::free(attributes);
    }
    std::free(tree);
    return found;
}

// A hash of the window's pixels on sixteen rows spread over it, or 0 when they cannot be read.
// A window is painted and flushed to the server as a whole, so the rows tell when it is; reading
// every row would keep the X server busy while the program draws.
std::size_t PictureHash(xcb_connection_t* x, xcb_window_t window) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
    if (geometry == nullptr) {
        return 0;
    }
    constexpr int kRows = 16;
    std::vector<xcb_get_image_cookie_t> cookies;
    for (int i = 0; i < kRows; ++i) {
        const auto y = std::int16_t((2 * i + 1) * geometry->height / (2 * kRows));
        cookies.push_back(
            xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, y, geometry->width, 1, ~0u));
    }
    std::free(geometry);
    QByteArray bytes;
    bool read = true;
    for (const xcb_get_image_cookie_t& cookie : cookies) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(x, cookie, nullptr);
        if (image == nullptr) {
            read = false;
            continue;
        }
        bytes.append(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                     xcb_get_image_data_length(image));
        std::free(image);
    }
    return read ? std::size_t(qHash(bytes)) | 1u : 0;
}

struct Launch {
    double mappedMs = -1;
    double paintedMs = -1;
};

// Starts the program, follows its window until the contents settle, and ends it.
Launch Measure(xcb_connection_t* x, xcb_window_t root, const QString& program) {
    const std::vector<xcb_window_t> before = MappedWindows(x, root);
    QByteArray path = QFile::encodeName(program);
    char* argv[] = {path.data(), nullptr};
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        return {};
    }
    Launch launch;
    xcb_window_t window = XCB_NONE;
    std::vector<std::pair<double, std::size_t>> pictures;
    QSet<std::size_t> settled;
    while (Since(start) < kSettleMs + kBlinkSpanMs) {
        if (window == XCB_NONE) {
            for (const xcb_window_t candidate : MappedWindows(x, root)) {
                if (std::find(before.begin(), before.end(), candidate) == before.end()) {
                    window = candidate;
                    launch.mappedMs = Since(start);
                }
            }
        }
        if (window != XCB_NONE) {
            const std::size_t hash = PictureHash(x, window);
            const double at = Since(start);
            if (at < kSettleMs) {
                pictures.emplace_back(at, hash);
            } else {
                settled.insert(hash);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    for (const auto& [at, hash] : pictures) {
        if (settled.contains(hash)) {
            launch.paintedMs = at;
            break;
        }
    }
    return launch;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int rounds = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 11;
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const QDir here(QCoreApplication::applicationDirPath());
    const QString ours = here.absoluteFilePath(QStringLiteral("../velmora-passport"));
    const QString reference = here.absoluteFilePath(QStringLiteral("startup_reference"));
    Measure(x, root, ours);  // warm the page cache
    Measure(x, root, reference);
    std::vector<double> ourMapped, ourPainted, theirMapped, theirPainted, ratios;
    for (int i = 0; i < rounds; ++i) {
        const Launch a = Measure(x, root, ours);
        const Launch b = Measure(x, root, reference);
        if (a.paintedMs < 0 || b.paintedMs < 0) {
            std::fprintf(stderr, "a window was not seen painted\n");
            return 1;
        }
        ourMapped.push_back(a.mappedMs);
        ourPainted.push_back(a.paintedMs);
        theirMapped.push_back(b.mappedMs);
        theirPainted.push_back(b.paintedMs);
        ratios.push_back(a.paintedMs / b.paintedMs);
    }
    const double ratio = Median(ratios);
    std::printf("%d rounds, medians, ms from exec      mapped   painted\n", rounds);
    std::printf("passport window                   %8.1f  %8.1f\n", Median(ourMapped),
                Median(ourPainted));
    std::printf("small window (400 x 200)          %8.1f  %8.1f\n", Median(theirMapped),
                Median(theirPainted));
    std::printf("ratio (median of rounds' ratios)            %6.2fx  target <= %.1fx %s\n", ratio,
                kTarget, ratio <= kTarget ? "met" : "MISSED");
    xcb_disconnect(x);
    return ratio <= kTarget ? 0 : 1;
}
