#include "support/HostedEditorFixture.h"

#include "host/ScreenCapture.h"
#include "product/ProductPresetPaths.h"
#include "support/HostedOverlay.h"
#include "support/HostedState.h"
#include "support/Pictures.h"

#include "support/PointerInput.h"

namespace zv::test
{
namespace
{
    const juce::File bundle { GRELM2_TEST_VST3_PATH };
    const auto editorPictures = juce::File (GRELM2_PICTURES_DIR).getChildFile ("editor");

    class HostErrors : public ::testing::Environment
    {
    public:
        void SetUp() override { tools::ignoreXErrors(); }
    };

    [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new HostErrors);
} // namespace

HeaderGeometry::HeaderGeometry (int w, int editorHeight)
{
    const auto h = static_cast<int> (0.15f * static_cast<float> (editorHeight));
    const auto cx0 = static_cast<int> (0.2 * w);
    const auto cw0 = std::max (w - 2 * cx0, 0);
    const auto ix = static_cast<int> (0.18 * cw0);
    const auto cx = cx0 + ix, cw = std::max (cw0 - 2 * ix, 0);
    const auto cy0 = static_cast<int> (0.15 * h);
    const auto ch0 = std::max (h - 2 * cy0, 0);
    const auto iy = static_cast<int> (0.1 * ch0);
    const auto cy = cy0 + iy, ch = std::max (ch0 - 2 * iy, 0);

    const auto s = std::min (cw, ch);
    menu = { cx + s / 6, cy + ch / 6, s - 2 * (s / 6), ch - 2 * (ch / 6) };
    auto rest = cw - s;
    rest -= std::min (rest, ch);
    const auto gap = std::min (juce::roundToInt (0.2 * s), rest);
    bar = { cx + s + gap, cy, rest - gap, ch };

    const auto u = juce::roundToInt (0.65 * ch);
    undo = { bar.getX() - 5 * u, cy, u, ch };
    redo = undo.translated (u, 0);
    const auto x0 = bar.getRight() + u;
    const auto a = juce::roundToInt (0.7 * u);
    const auto c = juce::roundToInt (0.85 * u);
    aButton = { x0 + (u - a) / 2, cy + (ch - a) / 2, a, a };
    copyAB = { x0 + u + (u - c) / 2, cy + (ch - c) / 2, c, c };
    bButton = { x0 + 2 * u + (u - a) / 2, cy + (ch - a) / 2, a, a };
    randomize = { bar.getRight() + 5 * u, cy, static_cast<int> (0.8 * ch), ch };

    // The bar's compact layout: both arrows at its right end, the name before them.
    const auto arrow = juce::roundToInt (0.7 * ch);
    const auto arrowTop = cy + ch / 6, arrowHeight = ch - 2 * (ch / 6);
    nextArrow = { bar.getRight() - arrow, arrowTop, arrow, arrowHeight };
    previousArrow = { bar.getRight() - 2 * arrow, arrowTop, arrow, arrowHeight };
    const auto nameWidth = bar.getWidth() - 2 * arrow - juce::roundToInt (0.1 * ch);
    name = { bar.getX(), cy, nameWidth, ch };
    menuItemHeight = juce::roundToInt (0.7 * ch);
}

void writeEditorPicture (const juce::Image& image, const juce::String& name)
{
    const auto file = editorPictures.getChildFile (name + ".png");
    EXPECT_TRUE (writePng (image, file)) << file.getFullPathName();
}

//==============================================================================
void HostedEditorFixture::TearDown()
{
    window.reset();
    plugin.reset();
}

void HostedEditorFixture::clearPresetFolders()
{
    paths = Grelm2::createPresetPaths();
    for (const auto& folder : { paths.userPresetsFolder, paths.factoryPresetsFolder, paths.designerPresetsFolder })
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }
}

void HostedEditorFixture::loadPlugin()
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    ASSERT_TRUE (tools::isXDisplayAvailable()) << "needs an X display: run under tools/with-display.sh";

    juce::String error;
    plugin = tools::OfflineHost::load (bundle, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
}

void HostedEditorFixture::openEditor (int width, int height)
{
    ASSERT_NE (plugin, nullptr);
    juce::String error;
    window = tools::EditorWindow::open (*plugin, error);
    ASSERT_NE (window, nullptr) << error;
    if (width > 0 && height > 0)
    {
        ASSERT_EQ (window->resize (width, height), juce::Rectangle<int> (width, height));
    }
    ASSERT_TRUE (window->waitUntilDrawn (defaultWaitMs));

    // A request for the focus made while the window manager is still busy with the new window may be
    // lost on a loaded machine: it is asked again now and then.
    window->getWindow().toFront (true);
    auto askedAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (waitUntil ([&]
    {
        if (juce::Process::isForegroundProcess())
            return true;
        if (juce::Time::getMillisecondCounter() - askedAt > 1000)
        {
            window->getWindow().toFront (true);
            askedAt = juce::Time::getMillisecondCounter();
        }
        return false;
    }, 3 * defaultWaitMs)) << "the host's window never became active";

    // The window manager puts its frame round the window and moves it. On a busy machine JUCE may
    // miss the new place and keep the editor where it asked for it, off by the frame's title bar (the
    // tests' clicks and readings of the screen with it); a move makes it ask the server again.
    const auto title = plugin->getName().toStdString();
    const auto placedRight = [&]
    {
        const auto shown = findWindowTitled (title);
        return shown.found && juce::Point<int> (shown.x, shown.y) == origin();
    };
    for (int nudge = 0; nudge < 10 && ! waitUntil (placedRight, 1000); ++nudge)
    {
        auto& host = window->getWindow();
        host.setTopLeftPosition (host.getPosition().translated (nudge % 2 == 0 ? 1 : -1, 0));
    }
    ASSERT_TRUE (placedRight()) << "the editor is not where JUCE has it: " << origin().toString();

    // The plug-in's own window inside the host's hears that it has the focus only when the focus
    // moves to it: a click does move it, but a JUCE menu that click opens closes at once unless the
    // news has come by its first look, which a busy machine delays. The focus goes there first.
    const auto centre = origin() + window->getEditor().getLocalBounds().getCentre();
    ASSERT_TRUE (focusWindowAtScreenPosition (centre.x, centre.y)) << "the plug-in's window took no focus";
    tools::EditorWindow::runFor (100);
    ASSERT_TRUE (window->waitUntilDrawn (defaultWaitMs));
}

void HostedEditorFixture::click (juce::Point<int> inEditor, int waitMs, bool rightButton)
{
    // Each step reaches the plug-in before the next is made (the host's loop reads its events): a
    // JUCE menu asks the X server where the button is when it hears of a press, and on a busy machine
    // a release made in the meantime loses the click.
    const auto at = origin() + inEditor;
    ASSERT_TRUE (moveOnScreen (at.x, at.y)) << "the X server has no test extension";
    tools::EditorWindow::runFor (50);
    const auto button = rightButton ? 3u : 1u;
    ASSERT_TRUE (pressButtonOnScreen (true, button));
    tools::EditorWindow::runFor (100);
    ASSERT_TRUE (pressButtonOnScreen (false, button));
    tools::EditorWindow::runFor (waitMs);
}

bool HostedEditorFixture::waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        tools::EditorWindow::runFor (50);
    }
    return true;
}

float HostedEditorFixture::calmBrightness (juce::Rectangle<int> area, juce::Point<int> pointer)
{
    const auto at = origin() + pointer;
    EXPECT_TRUE (moveOnScreen (at.x, at.y));
    juce::Image calm;
    EXPECT_TRUE (waitUntilTheScreenStays (calm));
    return meanBrightness (calm, area);
}

bool HostedEditorFixture::waitUntilTheScreenStays (juce::Image& shown) const
{
    shown = capture();
    return waitUntil ([&]
    {
        auto now = capture();
        bool same = now.isValid() && shown.isValid() && now.getBounds() == shown.getBounds();
        for (int y = 0; same && y < now.getHeight(); ++y)
            for (int x = 0; same && x < now.getWidth(); ++x)
                same = now.getPixelAt (x, y) == shown.getPixelAt (x, y);
        shown = now;
        return same;
    });
}

juce::Point<int> HostedEditorFixture::origin() const
{
    auto& editor = window->getEditor();
    if (auto* peer = editor.getPeer())
    {
        const auto handle = reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
        if (const auto shown = findWindow (static_cast<unsigned long> (handle)); shown.found)
            return juce::Point<int> (shown.x, shown.y) + peer->getComponent().getLocalPoint (&editor, juce::Point<int>());
    }
    return editor.getScreenPosition();
}

juce::Image HostedEditorFixture::capture() const
{
    juce::String error;
    const auto image = tools::captureScreenArea (window->getEditor().getLocalBounds() + origin(), error);
    EXPECT_TRUE (image.isValid()) << error;
    return image;
}

int HostedEditorFixture::waitForMenu (const juce::Image& before, int x, int fromY, juce::Image& after, int timeoutMs) const
{
    // A menu opens right under what opened it: a change further down is something else (a hover).
    const auto menuTop = [&, nearest = fromY + 2 * header().menuItemHeight] (const juce::Image& shown)
    {
        const auto top = firstChangedRow (before, shown, x, fromY);
        return top > 0 && top <= nearest ? top : -1;
    };

    if (! waitUntil ([&] { after = capture(); return menuTop (after) > 0; }, timeoutMs))
        return -1;
    waitUntilTheScreenStays (after); // the menu's first paint may still be on its way
    return menuTop (after);
}

int HostedEditorFixture::openMenuWithClick (juce::Point<int> at, int x, int fromY, juce::Image& after, bool rightButton)
{
    const auto before = capture();
    click (at, 0, rightButton);
    return waitForMenu (before, x, fromY, after);
}

juce::AudioProcessorParameter& HostedEditorFixture::parameter (const char* id) const
{
    auto* p = tools::OfflineHost::findParameter (*plugin, id);
    EXPECT_NE (p, nullptr) << id;
    return *p;
}

void HostedEditorFixture::setFromHost (const char* id, const juce::String& text) const
{
    EXPECT_TRUE (tools::OfflineHost::setParameterFromText (*plugin, id, text)) << id << " = " << text;
}

std::vector<float> HostedEditorFixture::allValues() const
{
    std::vector<float> values;
    for (auto* p : plugin->getParameters())
        values.push_back (p->getValue());
    return values;
}

std::unique_ptr<juce::XmlElement> HostedEditorFixture::savedState() const
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return std::move (HostedState (state).ours);
}

void HostedEditorFixture::restoreState (const juce::XmlElement& ours) const
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto edited = HostedState (state).rewrap (ours);
    plugin->setStateInformation (edited.getData(), static_cast<int> (edited.getSize()));
}

float HostedEditorFixture::valueInSavedState (const juce::String& id) const
{
    const auto state = savedState();
    const auto* params = state != nullptr ? state->getChildByName ("PARAMS") : nullptr;
    const auto* param = params != nullptr ? params->getChildByAttribute ("id", id) : nullptr;
    EXPECT_NE (param, nullptr) << "no " << id << " in the host's state";
    return param != nullptr ? static_cast<float> (param->getDoubleAttribute ("value")) : std::numeric_limits<float>::quiet_NaN();
}

std::pair<juce::String, bool> HostedEditorFixture::currentPreset() const
{
    const auto state = savedState();
    const auto* last = state != nullptr ? state->getChildByName ("lastPreset") : nullptr;
    if (last == nullptr)
        return {};
    return { last->getStringAttribute ("root") + ":" + last->getStringAttribute ("path"), last->getBoolAttribute ("dirty") };
}
} // namespace zv::test
