// Where the window opens on a screen: at its designed place where it fits,
// moved in just enough where it does not, and no larger than the screen's
// available area.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/layout.h"

namespace {

using app::ScreenRect;

struct FitCase {
    const char* name;
    ScreenRect place;  // as designed
    ScreenRect room;   // the screen's available area
    ScreenRect fitted;
};

// The design's window at 96 dpi, frame and menu bar included (a little
// more than its client area of 678 by 438 pixels at 188, 209), and at twice
// the scale.
constexpr ScreenRect designed{180, 170, 694, 485};
constexpr ScreenRect designed_twice{360, 340, 1388, 970};

void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.name;
}

class FitOnScreen : public testing::TestWithParam<FitCase> {};

TEST_P(FitOnScreen, KeepsThePlaceWhereItFitsAndTheSizeWhereItIs) {
    const FitCase& c = GetParam();
    EXPECT_EQ(app::fit_on_screen(c.place, c.room), c.fitted);
}

const FitCase cases[] = {
    {"RoomToSpare", designed, {0, 0, 1280, 984}, {180, 170, 694, 485}},
    {"TooLowForThePlace", designed, {0, 0, 1024, 600}, {180, 115, 694, 485}},
    {"TooNarrowForThePlace", designed, {0, 0, 800, 1024}, {106, 170, 694, 485}},
    {"ATaskbarOnTheLeft", designed, {48, 0, 1232, 1024}, {180, 170, 694, 485}},
    {"ARoomThatDoesNotStartAtZero", designed, {1280, 24, 1024, 720}, {1280, 170, 694, 485}},
    {"NarrowerThanTheWindow", designed, {0, 0, 640, 1024}, {0, 170, 640, 485}},
    {"SmallerBothWays", designed, {0, 0, 400, 300}, {0, 0, 400, 300}},
    // At scale 2 on a 1280x1024 screen (a taskbar of 40 at the bottom), the
    // window is as wide as the screen and stands on it.
    {"TwiceTheScaleOn1280x1024", designed_twice, {0, 0, 1280, 984}, {0, 14, 1280, 970}},
};

INSTANTIATE_TEST_SUITE_P(Screens, FitOnScreen, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
