// The gallery: one picture of every component of Marvolin, with real content,
// in the light and the dark appearance at scale 1 and 2, so that the look can
// be judged as a user sees it.
//
//   gallery OUTPUT_FOLDER [COMPONENT...]
//
// writes OUTPUT_FOLDER/<picture>-<light|dark>@<1|2>x.png for every picture of
// every component (or only of the components named). Each appearance and
// scale runs in a child process of its own, because the web engine takes its
// appearance and the display its scale once per process. Nothing of the
// user's is touched: every child runs in a temporary home.
//
// Adding a component (a new window or control): write one function
//
//     void myWindow(Gallery &gallery)
//     {
//         MyWindow window(...);               // real content, as a user sees it
//         window.show();
//         gallery.waitFor([&] { return ...; }); // until it shows that content
//         gallery.take(QStringLiteral("my-window"), &window);
//     }
//
// and add one line for it to `components()` below. A component may take
// several pictures (a window in two states, say); each call of take() writes
// one file. Before calling a window done, run the gallery and look at its
// pictures in both appearances and at both scales.
#include "agent/agentdocument.h"
#include "agent/chatviewer.h"
#include "agent/windowagent.h"
#include "diff/diffviewer.h"
#include "editor/korvantisyntaxeditor.h"
#include "git/windowcommitmessage.h"
#include "platform/pagescheme.h"
#include "platform/specialfolders.h"
#include "preview/markdownviewer.h"
#include "svg/korvantifontawesome.h"
#include "ui/controls/containerfind.h"
#include "ui/controls/korvantilink.h"
#include "ui/controls/korvantisearchfield.h"
#include "ui/controls/korvantisplitter.h"
#include "ui/foundation/coloredbutton.h"
#include "ui/foundation/coloredlabel.h"
#include "ui/foundation/coloredsegmentbutton.h"
#include "ui/foundation/coloredsegmentbuttonitem.h"
#include "ui/foundation/coloredtextarea.h"
#include "ui/foundation/coloredtextfield.h"
#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/korvantisystemcolors.h"
#include "ui/foundation/lscontainer.h"
#include "ui/foundation/sectionheader.h"
#include "ui/tabbar/korvantitabbar.h"
#include "ui/tabbar/korvantitabbaritem.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// What a component function gets: where pictures go, the appearance in force,
// and the means to wait until a component shows its content.
class Gallery
{
public:
    // The scale given here goes into the file names alone. The real scaling comes from
    // QT_SCALE_FACTOR, which run() sets for the child, and picture() passes in the rounded ratio
    // that results.
    Gallery(const QString &folder, bool dark, int scale) : m_folder(folder), m_dark(dark), m_scale(scale) {}

    bool dark() const { return m_dark; }

    // Grabs the widget as it is on screen (web pages included) and writes it
    // as <name>-<appearance>@<scale>x.png.
    void take(const QString &name, QWidget *widget)
    {
        // Content can be in a widget or a page before it has been painted, so a grab straight
        // after a change could still show the state before it.
        settle(150);
        const QString file = QDir(m_folder).filePath(
            QStringLiteral("%1-%2@%3x.png").arg(name, m_dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(m_scale));
        // The grab has device pixels, so a widget of 900 by 700 gives 1800 by 1400 at scale 2.
        // save() does not create folders; run() made the output folder before it started the
        // child.
        if (widget->grab().save(file)) {
            std::printf("%s\n", qPrintable(file));
        } else {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            // The flag stays set once raised. The remaining components are still pictured, and
            // picture() turns it into exit code 1 at the end.
            m_failed = true;
        }
    }

    // Spins the event loop until the condition holds; a component that never
    // gets there is reported and pictured as it is.
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = 60000)
    {
        // The condition is tested before the first events are processed, so one that already holds
        // costs no time. The time limit is checked between two tests, so a slow condition can run
        // past it.
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs) {
                std::fprintf(stderr, "gave up waiting after %d ms\n", timeoutMs);
                m_failed = true;
                // Component functions may ignore this result: they go on to take(), and m_failed
                // already records the failure.
                return false;
            }
            // This call returns as soon as no events are pending, or after about 50 ms of steady
            // work. It does not sleep until the next event, so the loop polls the condition
            // continuously.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }

    // Lets pending paints (and a web page's frames) happen.
    static void settle(int ms)
    {
        // Unlike waitFor(), this takes the full time. The loop sleeps between events, and paints
        // and messages from the web engine are handled as they arrive.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    bool failed() const { return m_failed; }

private:
    QString m_folder;
    bool m_dark;
    int m_scale;
    // Raised by a picture that cannot be written and by a wait that runs out of time.
    bool m_failed = false;
};

// ---- content ----------------------------------------------------------------------------------------

// A real document: the kinds of blocks a reader meets, with two code blocks
// next to each other, a quote, a table and a long line.
QString sampleDocument()
{
    // Other code depends on this text. editedDocument() replaces exact passages of it, preview()
    // waits for a highlighted code block and scrolls to the table, and the agent conversation asks
    // about the upload row. The raw string ends at the first closing parenthesis followed by a
    // double quote, so the text must not contain that pair.
    return QStringLiteral(R"(# Release checklist

Marvolin ships once a month. This page lists what has to happen before a build
goes out, who does it, and how long it usually takes.

## Before the freeze

1. Merge the open pull requests that are marked **ready**.
2. Update the [changelog](CHANGELOG.md) and the version in `CMakeLists.txt`.
3. Run the whole test suite on a fresh machine.

- Reviewers: Ana, Bert, Chiara
- Build machine: `build-03`
- Freeze starts on the first Monday of the month, at noon

> The freeze is not a holiday. Fixes still land, but only with a second
> reviewer and a test that fails without them.

## Building

Configure once, then build:

```sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
```

```cpp
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return app.exec();
}
```

The version string comes from the build: a release built from a tag called `v1.1.1` reports itself as 1.1.1 (build 39) in the About window and in every crash report it sends.

## Who does what

| Step | Owner | Time |
|:-----|:-----:|-----:|
| Freeze | Ana | 1 day |
| Builds | Bert | 2 hours |
| Notes | Chiara | 1 hour |
| Upload | Ana | 30 minutes |

### After the release

Watch the crash reports for a week. A crash that more than ten users report
gets a fix release of its own.
)");
}

// The same document after an edit: a line changed, lines added and removed, a
// block moved, and a long line changed.
QString editedDocument()
{
    // QString::replace() leaves the text as it is when the passage is not found, without any
    // error. A change of wording in sampleDocument() therefore has to be repeated here, or the
    // matching kind of change silently drops out of the diff picture.
    QString text = sampleDocument();
    text.replace(QStringLiteral("Marvolin ships once a month."), QStringLiteral("Marvolin ships every four weeks."));
    text.replace(QStringLiteral("3. Run the whole test suite on a fresh machine.\n"),
                 QStringLiteral("3. Run the whole test suite on a fresh machine.\n4. Build the packages and try each one.\n"));
    // The reviewer list moves below the build machine.
    text.replace(QStringLiteral("- Reviewers: Ana, Bert, Chiara\n- Build machine: `build-03`\n"),
                 QStringLiteral("- Build machine: `build-03`\n- Reviewers: Ana, Bert, Chiara\n"));
    // A few words change near the start of the long line while its remainder stays, which gives
    // the diff a change inside a line that is wider than the window.
    text.replace(QStringLiteral("The version string comes from the build: a release built from a tag called `v1.1.1` reports"),
                 QStringLiteral("The version string comes from the build: a release built from the tag `v1.1.1` reports"));
    // The pattern includes the line break, so the whole table row goes and no empty line splits
    // the table.
    text.replace(QStringLiteral("| Notes | Chiara | 1 hour |\n"), QString());
    // After this step the reviewer line stands twice in the edited text and once in the sample:
    // the first copy was moved above, the second is new here.
    text.replace(QStringLiteral("gets a fix release of its own.\n"),
                 QStringLiteral("gets a fix release of its own.\n\nThe Blocks section moved:\n\n- Reviewers: Ana, Bert, Chiara\n"));
    return text;
}

QImage icon(KorvantiFontAwesome::IconTypes style, const QString &name, qreal points, qreal scale,
            const QColor &colour = KorvantiColors::fromValue(KorvantiColors::NearWhite))
{
    // The image gets points times scale pixels and then the matching ratio, so it keeps its size
    // on screen and gains detail. With 16 points at scale 2 it has 32 by 32 pixels and covers 16
    // by 16 points; without the ratio it would cover 32 by 32.
    QImage picture = KorvantiFontAwesome::Render(style, name, ColorGroup(colour), points * scale, points * scale);
    picture.setDevicePixelRatio(scale);
    return picture;
}

// ---- components -------------------------------------------------------------------------------------

void preview(Gallery &gallery)
{
    MarkdownViewer viewer;
    viewer.resize(900, 700);
    viewer.show();
    bool rendered = false;
    // The connection is made before LoadContent(), so the signal cannot be missed however soon it
    // comes.
    QObject::connect(&viewer, &MarkdownViewer::HeadingsAvailable, [&] { rendered = true; });
    viewer.LoadContent(sampleDocument());
    gallery.waitFor([&] { return rendered; });
    // Highlighting runs after rendering, in a script of its own.
    gallery.waitFor([&] {
        // One highlighted block is enough to go on. A result that is not a number reads as 0, so
        // the wait continues while the script has nothing to return.
        return viewer.executeJavaScriptSync(QStringLiteral("document.querySelectorAll('code.hljs').length")).toInt() > 0;
    });
    gallery.take(QStringLiteral("preview"), &viewer);

    // Scrolled so that the back-to-top button shows, over the table.
    viewer.executeJavaScriptSync(QStringLiteral(
        "(function() { const t = document.querySelector('table');"
        " window.scrollTo(0, t.getBoundingClientRect().bottom + window.scrollY - window.innerHeight + 8); })()"));
    // The script turned the table's lower edge into a page position and subtracted the window
    // height less 8. With the edge at 1200 and a window 700 high it scrolls to 508, which puts the
    // edge at 692, 8 pixels above the bottom.
    gallery.take(QStringLiteral("preview-scrolled"), &viewer);
}

void editor(Gallery &gallery)
{
    KorvantiSyntaxEditor editor;
    editor.resize(900, 560);
    // Text, mode and theme are set before the page is up. The two waits below make sure that they
    // have reached it before the picture is taken.
    editor.setText(sampleDocument());
    editor.setMode(KorvantiSyntaxEditor::Modes::Markdown);
    // The document view's choice: a dark theme in the dark appearance.
    editor.setTheme(gallery.dark() ? KorvantiSyntaxEditor::Themes::TomorrowNightEighties
                                   : KorvantiSyntaxEditor::Themes::Chrome);
    editor.show();
    gallery.waitFor([&] { return editor.isReady(); });
    // The theme and the mode load after the handshake; then the text is drawn.
    const QString theme = QStringLiteral("ace-") + KorvantiSyntaxEditor::ThemeToString(editor.Theme()).replace(QLatin1Char('_'), QLatin1Char('-'));
    // Being ready is not enough, because Ace starts with a theme and a mode of its own. The script
    // reports the theme class and the mode id that are really in force, and comparing both as one
    // string holds the picture back until the two have loaded. Before a theme exists the result is
    // no string and does not match.
    gallery.waitFor([&] {
        return editor.executeJavaScriptSync(QStringLiteral(
                   "editor.renderer.theme && editor.renderer.theme.cssClass + ' ' + editor.session.$mode.$id"))
                   .toString() == theme + QStringLiteral(" ace/mode/markdown");
    });
    gallery.take(QStringLiteral("editor"), &editor);
}

void diff(Gallery &gallery)
{
    DiffViewer viewer;
    viewer.resize(900, 620);
    viewer.show();
    bool built = false;
    // Connected before the texts are set, so that a build that finishes early is noticed too.
    QObject::connect(&viewer, &DiffViewer::buildFinished, [&] { built = true; });
    viewer.setBaseText(sampleDocument());
    viewer.setCompareText(editedDocument());
    // The signal alone does not tell which texts were compared, since the two are set one after
    // the other. Requiring a non-empty result as well keeps an empty build from being pictured.
    gallery.waitFor([&] { return built && !viewer.diffs().isEmpty(); });
    gallery.take(QStringLiteral("diff"), &viewer);

    // A selected moved line shows where it went.
    for (qsizetype i = 0; i < viewer.diffs().size(); ++i) {
        // The first moved entry is enough. If the comparison finds no moved line, nothing is
        // selected and the second picture shows the same state as the first.
        if (viewer.diffs()[i].Type == DiffRange::ChangeTypes::Moved) {
            viewer.SelectLine(i, false);
            break;
        }
    }
    gallery.take(QStringLiteral("diff-moved-selected"), &viewer);
}

// ---- control states ---------------------------------------------------------------------------------

enum class State { Normal, Hovered, Pressed, Toggled, Disabled };

// One row of a state sheet: a control made afresh for each state, and how to
// put it into a state (false when it has no look for that state).
struct StateRow
{
    QString caption;
    // stateSheet() calls this once per state, so it has to return a new widget on each call. The
    // widget has no parent yet; the sheet's layout gives it one and the sheet deletes it.
    std::function<QWidget *()> make;
    // Called after the sheet has been shown and painted. Returning false makes stateSheet()
    // replace the widget with a dash, so a state must not be half applied before false is
    // returned.
    std::function<bool(QWidget *, State)> apply;
};

void pressAt(QWidget *widget, QPointF at)
{
    // No release follows, so the control stays in its pressed look until the picture is taken. The
    // position is in the widget's own coordinates and is converted to screen coordinates for the
    // event's second point.
    QMouseEvent down(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers at once: the widget has handled the press when this returns.
    QApplication::sendEvent(widget, &down);
}

void press(QWidget *widget)
{
    pressAt(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0));
}

void hover(QWidget *widget)
{
    // No real pointer is involved. Qt normally sets this attribute when the pointer enters, and
    // underMouse() reads it, so it is set before the events for handlers and paint code that ask.
    widget->setAttribute(Qt::WA_UnderMouse);
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(at, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &enter);
    // The move without a button serves controls that work out their hovered part from the
    // pointer's position and not from the enter event.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Applies what `can` allows: hover, press and disable the ordinary way, and
// the toggle through `toggle`.
std::function<bool(QWidget *, State)> states(QList<State> can, std::function<void(QWidget *)> toggle = {})
{
    // The lambda captures copies, because the list and the toggle function are gone by the time
    // stateSheet() calls it.
    return [=](QWidget *widget, State state) {
        if (!can.contains(state))
            return false;
        // Normal changes nothing but still returns true below, which keeps the widget in its cell.
        switch (state) {
        case State::Normal: break;
        case State::Hovered: hover(widget); break;
        case State::Pressed: press(widget); break;
        // A list that contains Toggled needs a toggle function: calling an empty std::function
        // throws std::bad_function_call.
        case State::Toggled: toggle(widget); break;
        case State::Disabled: widget->setEnabled(false); break;
        }
        return true;
    };
}

// The states of a text field: a press gives it the focus (and a search field
// its line edit); it has no toggled look.
bool fieldStates(QWidget *widget, State state)
{
    // Handled before the shared code, whose list below leaves Pressed out. Toggled is in neither
    // place and so comes back false, which gives the dash.
    if (state == State::Pressed) {
        widget->setFocus();
        return true;
    }
    return states({State::Normal, State::Hovered, State::Disabled})(widget, state);
}

ColoredLabel *smallCaption(const QString &text)
{
    auto *label = new ColoredLabel(text);
    QFont small = label->font();
    // 85 percent of the label's own size, so 10 points become 8.5. This needs a font that is sized
    // in points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    return label;
}

// Pictures the rows on the window blue: one row per control, one column per
// state; a state a control has no look for shows a dash.
void stateSheet(Gallery &gallery, const QString &name, const QList<StateRow> &rows)
{
    // The order must match the enumerators of State, because a column number is converted straight
    // into a State below. A new state needs its name here at the same position.
    const QStringList stateNames{QStringLiteral("normal"), QStringLiteral("hovered"), QStringLiteral("pressed"),
                                 QStringLiteral("toggled"), QStringLiteral("disabled")};
    // The sheet lives on the stack and becomes the parent of what the layout receives, so the
    // controls and captions are freed when this function returns.
    lsContainer sheet;
    auto *grid = new QGridLayout(&sheet);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(10);
    for (int column = 0; column < stateNames.size(); ++column)
        grid->addWidget(smallCaption(stateNames[column]), 0, column + 1);
    // Filled row by row, so an index divided by the number of states gives the row and the
    // remainder gives the column. The row pointers stay valid because the caller's list outlives
    // this function.
    QList<std::pair<QWidget *, const StateRow *>> cells;
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(smallCaption(rows[r].caption), r + 1, 0);
        for (int column = 0; column < stateNames.size(); ++column) {
            // A control is built for each of the states, including those that turn out to have no
            // look. The row finds that out later, in apply().
            QWidget *widget = rows[r].make();
            // With an alignment the widget keeps its own size in the cell. Without one the layout
            // could stretch it to the width of the column.
            grid->addWidget(widget, r + 1, column + 1, Qt::AlignLeft | Qt::AlignVCenter);
            cells.append({widget, &rows[r]});
        }
    }
    sheet.show();
    Gallery::settle(300);
    // The states go on once everything has painted (segments hit-test what
    // they painted).
    for (int i = 0; i < cells.size(); ++i) {
        auto [widget, row] = cells[i];
        // With five states, cell 7 belongs to the second row and 7 % 5 = 2 makes it Pressed.
        if (!row->apply(widget, State(i % stateNames.size()))) {
            grid->replaceWidget(widget, smallCaption(QStringLiteral("—")));
            // replaceWidget() takes the control out of the layout but leaves it a visible child of
            // the sheet, where it would still be drawn beneath the dash. Hidden, it waits to be
            // freed with the sheet.
            widget->hide();
        }
    }
    gallery.take(name, &sheet);
}

// Every styled control of the foundation in each state.
void controls(Gallery &gallery)
{
    const qreal scale = qApp->devicePixelRatio();
    // Hovered is left out, so the button rows show a dash in that column.
    const QList<State> buttonStates{State::Normal, State::Pressed, State::Toggled, State::Disabled};
    // The cast is unchecked. It fits because this function is passed only to rows whose make()
    // returns a ColoredButton.
    const auto toggleButton = [](QWidget *widget) { static_cast<ColoredButton *>(widget)->setState(true); };
    const auto button = [](const QString &text, QSize size, std::function<void(ColoredButton *)> setUp = {}) {
        // Copies are captured, since stateSheet() calls the maker after button() has returned.
        return [=]() -> QWidget * {
            auto *b = new ColoredButton(text);
            // An empty size leaves the button at its own size hint.
            if (!size.isEmpty())
                b->setFixedSize(size);
            // The setup is optional, and an empty std::function must not be called.
            if (setUp)
                setUp(b);
            return b;
        };
    };
    const auto segments = [](std::optional<ColorGroup> tint) {
        return [=]() -> QWidget * {
            auto *control = new ColoredSegmentButton;
            control->setFixedSize(119, 25);
            // An empty optional is passed on as it is, which makes the plain row; the other row
            // passes the green.
            control->setBackgroundColor(tint);
            const std::pair<KorvantiFontAwesome::IconTypes, const char *> icons[] = {
                {KorvantiFontAwesome::IconTypes::Regular, "eye"},
                {KorvantiFontAwesome::IconTypes::Solid, "code"},
                {KorvantiFontAwesome::IconTypes::Solid, "table-columns"}};
            for (const auto &[style, name] : icons) {
                auto item = std::make_shared<ColoredSegmentButtonItem>();
                // Rendered for ratio 1 at both scales, so the image has 16 by 16 pixels even when
                // the display runs at scale 2. folderIcon below follows the display's scale
                // instead.
                item->setIcon(icon(style, QLatin1String(name), 16, 1));
                control->Add(item);
            }
            return control;
        };
    };
    // Pressed and toggled act on the middle segment.
    const auto segmentStates = [](QWidget *widget, State state) {
        auto *control = static_cast<ColoredSegmentButton *>(widget);
        switch (state) {
        case State::Normal: return true;
        case State::Hovered: return false;
        // Index 1 of 3 is the middle segment. The 3 must agree with the number of icons that
        // segments() adds, or the press lands away from the middle of that segment.
        case State::Pressed: pressAt(control, ColoredSegmentButton::segmentBounds(1, 3, control->size()).center()); return true;
        // The toggle belongs to the segment's item and not to the control, so the toggle path of
        // states() does not fit here.
        case State::Toggled: control->SegmentAt(1)->setState(true); return true;
        case State::Disabled: control->setEnabled(false); return true;
        }
        // Reached only by a value outside the enumeration, as each enumerator returns above.
        return false;
    };
    const auto field = [](const QString &text, const QString &hint) {
        return [=]() -> QWidget * {
            auto *f = new ColoredTextField;
            // The fixed size keeps the row's columns alike whatever the text. The two field rows
            // fill in either the text or the hint and pass an empty string for the other.
            f->setFixedSize(200, 22);
            f->setText(text);
            f->setPlaceholderText(hint);
            return f;
        };
    };
    const QImage toolbarIcon = icon(KorvantiFontAwesome::IconTypes::Solid, QStringLiteral("magnifying-glass"), 16, 1);
    const QImage folderIcon = icon(KorvantiFontAwesome::IconTypes::Solid, QStringLiteral("folder-open"), 16, scale);
    const ColorGroup gitGreen(QColor(0x28, 0xA7, 0x45));

    // The 14 rows with 5 states make 70 cells. A default QSize() has width and height -1 and
    // counts as empty, so button() leaves those controls at their natural size; the row with a
    // caption too long for 80 is fixed on purpose to show how it is fitted.
    stateSheet(gallery, QStringLiteral("controls"), {
        {QStringLiteral("button"), button(QStringLiteral("Commit"), QSize(80, 24)), states(buttonStates, toggleButton)},
        {QStringLiteral("long caption"), button(QStringLiteral("Apply change"), QSize()), states(buttonStates, toggleButton)},
        {QStringLiteral("caption too long for 80"), button(QStringLiteral("Apply change to all"), QSize(80, 24)),
         states(buttonStates, toggleButton)},
        {QStringLiteral("icon and caption"),
         button(QStringLiteral("Open Recent…"), QSize(), [=](ColoredButton *b) { b->setIcon(folderIcon); }),
         states(buttonStates, toggleButton)},
        {QStringLiteral("toolbar icon"), button(QString(), QSize(25, 25), [=](ColoredButton *b) { b->setIcon(toolbarIcon); }),
         states(buttonStates, toggleButton)},
        {QStringLiteral("default"), button(QStringLiteral("Commit"), QSize(80, 24), [](ColoredButton *b) { b->setDefault(true); }),
         states(buttonStates, toggleButton)},
        {QStringLiteral("cancel"), button(QStringLiteral("Cancel"), QSize(80, 24), [](ColoredButton *b) { b->setCancel(true); }),
         states(buttonStates, toggleButton)},
        {QStringLiteral("opaque tint"),
         button(QString(), QSize(25, 25),
                [=](ColoredButton *b) {
                    b->setIcon(icon(KorvantiFontAwesome::IconTypes::Solid, QStringLiteral("code-branch"), 16, 1));
                    b->setBackgroundColor(gitGreen);
                }),
         states(buttonStates, toggleButton)},
        {QStringLiteral("segments"), segments(std::nullopt), segmentStates},
        {QStringLiteral("segments, opaque tint"), segments(gitGreen), segmentStates},
        {QStringLiteral("text field"), field(QStringLiteral("Fix the table of contents"), QString()), fieldStates},
        {QStringLiteral("text field hint"), field(QString(), QStringLiteral("Subject (Required)")), fieldStates},
        {QStringLiteral("label"), []() -> QWidget * { return new ColoredLabel(QStringLiteral("Endpoint of the chat service")); },
         states({State::Normal, State::Disabled})},
        {QStringLiteral("section header"),
         []() -> QWidget * {
             auto *header = new SectionHeader;
             header->setFixedSize(200, 30);
             header->setText(QStringLiteral("Explorer with a long caption"));
             header->setHasSplitter(true);
             return header;
         },
         states({State::Normal, State::Pressed, State::Disabled})},
    });
}

// The search field, find bar, splitter and link in each state.
void searchControls(Gallery &gallery)
{
    const auto searchField = [](std::function<void(KorvantiSearchField *)> setUp) {
        return [=]() -> QWidget * {
            auto *field = new KorvantiSearchField;
            field->setFixedSize(220, 24);
            field->setHint(QStringLiteral("Search"));
            // Called without a check, unlike the setup in button(), so each row has to pass a
            // function even when it does nothing.
            setUp(field);
            return field;
        };
    };
    const auto splitter = [](int style) {
        return [=]() -> QWidget * {
            auto *bar = new KorvantiSplitter;
            // Narrow and tall, so the bar is shown as the divider between two panes that stand
            // side by side.
            bar->setFixedSize(8, 60);
            bar->setStyle(style);
            return bar;
        };
    };
    const auto link = [](std::function<void(KorvantiLink *)> setUp) {
        return [=]() -> QWidget * {
            auto *l = new KorvantiLink;
            l->setFixedSize(160, 24);
            l->setText(QStringLiteral("marked on GitHub"));
            l->setUnderline(true);
            // Runs after the common settings, so a row can override them as well as add to them.
            setUp(l);
            return l;
        };
    };
    // Links are the controls here that list Hovered besides the fields. They have no toggled look,
    // so no toggle function is passed for them.
    const QList<State> linkStates{State::Normal, State::Hovered, State::Pressed, State::Disabled};
    stateSheet(gallery, QStringLiteral("search-controls"), {
        {QStringLiteral("search field"), searchField([](KorvantiSearchField *) {}), fieldStates},
        {QStringLiteral("with text and history"),
         searchField([](KorvantiSearchField *f) {
             f->setHasHistory(true);
             f->setHistory(QStringLiteral("freeze,upload"));
             f->setText(QStringLiteral("release notes"));
         }),
         fieldStates},
        {QStringLiteral("find bar"),
         []() -> QWidget * {
             // Disabling the bar reaches the child widgets in it too, because Qt passes the
             // disabled state down to children.
             auto *bar = new containerFind;
             bar->setFixedSize(300, 30);
             return bar;
         },
         states({State::Normal, State::Disabled})},
        {QStringLiteral("splitter, plain"), splitter(KorvantiSplitter::Styles::Plain), states({State::Normal, State::Pressed})},
        {QStringLiteral("splitter, OSX"), splitter(KorvantiSplitter::Styles::OSX), states({State::Normal, State::Pressed})},
        {QStringLiteral("splitter, Blue Office"), splitter(KorvantiSplitter::Styles::BlueOffice),
         states({State::Normal, State::Pressed})},
        {QStringLiteral("splitter, Linux"), splitter(KorvantiSplitter::Styles::Linux), states({State::Normal, State::Pressed})},
        {QStringLiteral("link"), link([](KorvantiLink *) {}), states(linkStates)},
        {QStringLiteral("link with icon"),
         link([](KorvantiLink *l) {
             // Rendered at the display's ratio: at scale 2 the image has 32 pixels a side and
             // still fills the 16 points set as the icon size below.
             l->setIcon(icon(KorvantiFontAwesome::IconTypes::Brands, QStringLiteral("github"), 16, qApp->devicePixelRatio()));
             l->setIconSize(16);
             l->setPadding(5);
         }),
         states(linkStates)},
    });
}

// The icons the windows use, at 16 and at 32 points, rendered for the scale.
void icons(Gallery &gallery)
{
    // Each entry becomes one column of the sheet. A name has to be spelled as in Font Awesome, and
    // paired with the style that contains it.
    const std::pair<KorvantiFontAwesome::IconTypes, const char *> names[] = {
        {KorvantiFontAwesome::IconTypes::Regular, "eye"},
        {KorvantiFontAwesome::IconTypes::Solid, "code"},
        {KorvantiFontAwesome::IconTypes::Solid, "table-columns"},
        {KorvantiFontAwesome::IconTypes::Solid, "code-compare"},
        {KorvantiFontAwesome::IconTypes::Solid, "magnifying-glass"},
        {KorvantiFontAwesome::IconTypes::Solid, "wand-magic"},
        {KorvantiFontAwesome::IconTypes::Solid, "print"},
        {KorvantiFontAwesome::IconTypes::Solid, "code-branch"},
        {KorvantiFontAwesome::IconTypes::Solid, "robot"},
        {KorvantiFontAwesome::IconTypes::Solid, "note-sticky"},
        {KorvantiFontAwesome::IconTypes::Solid, "plus"},
        {KorvantiFontAwesome::IconTypes::Solid, "house-chimney-window"},
        {KorvantiFontAwesome::IconTypes::Solid, "file-lines"},
        {KorvantiFontAwesome::IconTypes::Solid, "heading"},
        {KorvantiFontAwesome::IconTypes::Solid, "xmark"},
        {KorvantiFontAwesome::IconTypes::Solid, "chevron-down"},
        {KorvantiFontAwesome::IconTypes::Solid, "chevron-right"},
        {KorvantiFontAwesome::IconTypes::Solid, "thumbtack"},
        {KorvantiFontAwesome::IconTypes::Solid, "circle-xmark"},
        {KorvantiFontAwesome::IconTypes::Brands, "github"},
    };
    const qreal scale = qApp->devicePixelRatio();
    lsContainer sheet;
    auto *grid = new QGridLayout(&sheet);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(14);
    int column = 0;
    for (const auto &[style, name] : names) {
        // The four rows of a column are 16 points near-white, 16 points dark grey, then the same
        // two colours at 32 points.
        int row = 0;
        for (const qreal size : {16.0, 32.0}) {
            for (const QColor &colour : {KorvantiColors::fromValue(KorvantiColors::NearWhite),
                                         KorvantiColors::fromValue(KorvantiColors::DarkGrey)}) {
                auto *label = new QLabel;
                try {
                    label->setPixmap(QPixmap::fromImage(icon(style, QLatin1String(name), size, scale, colour)));
                } catch (...) {
                    // One icon that cannot be rendered does not stop the sheet. Its label stays
                    // empty but is still added below, so the rows beneath it keep their places.
                    // The exit code is not affected; this message is the sign to look for.
                    std::fprintf(stderr, "no icon %s\n", name);
                }
                if (colour == KorvantiColors::fromValue(KorvantiColors::DarkGrey)) {
                    // A label does not fill its background by default, so the palette colour set
                    // below would have no effect without this. The dark icons get a near-white
                    // ground to stand out from.
                    label->setAutoFillBackground(true);
                    QPalette light = label->palette();
                    light.setColor(QPalette::Window, KorvantiColors::fromValue(KorvantiColors::NearWhite));
                    label->setPalette(light);
                }
                // The row advances here, after both outcomes of the rendering, so a failed icon
                // uses up its row like the others.
                grid->addWidget(label, row++, column, Qt::AlignCenter);
            }
        }
        ++column;
    }
    sheet.show();
    gallery.take(QStringLiteral("icons"), &sheet);
}

void commitDialog(Gallery &gallery)
{
    windowCommitMessage dialog;
    dialog.show();
    // Lets the dialog finish opening before it is filled in and the focus is moved.
    Gallery::settle(200);
    dialog.subjectValue()->setText(QStringLiteral("Release checklist: four weeks"));
    // The focus goes to the description before the text does, and insertPlainText() leaves the
    // cursor behind what it inserted. The picture therefore shows the dialog as it looks just
    // after typing.
    dialog.descriptionValue()->setFocus();
    dialog.descriptionValue()->insertPlainText(QStringLiteral(
        "The release now ships every four weeks. The notes step moved into the builds, and the reviewers are listed "
        "after the build machine."));
    gallery.take(QStringLiteral("commit-dialog"), &dialog);
}

void tabBar(Gallery &gallery)
{
    lsContainer sheet;
    auto *column = new QVBoxLayout(&sheet);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    const QStringList names{QStringLiteral("README.md"), QStringLiteral("Release checklist.md"),
                            QStringLiteral("notes.md"), QStringLiteral("CHANGELOG.md"), QStringLiteral("design/overview.md")};
    QList<KorvantiTabBar *> bars;
    // The same five tabs at two widths: 760 leaves 152 points per tab and 330 only 66, which shows
    // how the bar copes when the names do not fit.
    for (const int width : {760, 330}) {
        auto *bar = new KorvantiTabBar;
        bar->setFixedSize(width, 30);
        for (const QString &name : names) {
            // Made inside the loop over the widths, so the two bars do not share items and a state
            // set on one cannot appear on the other.
            auto item = std::make_shared<KorvantiTabBarItem>(name, QIcon());
            item->setHasCloseButton(true);
            bar->Add(item);
        }
        column->addWidget(bar);
        bars.append(bar);
    }
    sheet.show();
    Gallery::settle(200);
    // Selection and hover are applied once the bars are on screen and laid out. They go to
    // different tabs, 1 and 2, so that the two looks can be compared. std::as_const keeps the loop
    // from detaching the Qt list.
    for (KorvantiTabBar *bar : std::as_const(bars)) {
        bar->setSelectedIndex(1);
        bar->setHoverItem(bar->ItemAt(2));
    }
    gallery.take(QStringLiteral("tab-bar"), &sheet);
}

// A document for the agent window: the sample text, with a file name.
class SampleDocument : public AgentDocument
{
public:
    QString SourceCode() const override { return m_text; }
    // A replacement stays in this object's memory, so the window can work on the document without
    // a file behind it.
    void setSourceCode(const QString &text) override { m_text = text; }
    AgentConversation AgentHistory() const override { return m_history; }
    void setAgentHistory(AgentConversation history) override { m_history = std::move(history); }
    QString fileName() const override { return QStringLiteral("Release checklist.md"); }

private:
    // Each object starts with its own copy of the sample text.
    QString m_text = sampleDocument();
    AgentConversation m_history;
};

// The question and the answer appear in both chat pictures. The answer has bold and italic text, a
// table and a code block, so one message exercises the main kinds of formatting.
const QString agentQuestion = QStringLiteral("Who owns the upload, and how long does it take?");
const QString agentAnswer = QStringLiteral(
    "**Ana** owns the upload; it takes about *30 minutes*.\n\nThe table lists every step:\n\n"
    "| Step | Owner |\n|---|---|\n| Freeze | Ana |\n| Upload | Ana |\n\nTo build first:\n\n"
    "```sh\ncmake --build build\n```\n");

void agentWindow(Gallery &gallery)
{
    // Declared before the window is made and destroyed after the delete below, because the window
    // is given a pointer to it.
    SampleDocument document;
    auto *window = new windowAgent(&document);
    // With this attribute on, closing the window would free it, and the delete at the end would
    // then free it a second time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    // The window puts a first message into the page by itself. Once that is there the page is
    // running and can take the messages added below.
    gallery.waitFor([&] {
        return window->history()->executeJavaScriptSync(QStringLiteral("document.querySelectorAll('.message-container').length"))
                   .toInt() > 0;
    });
    window->history()->AddMessage(QStringLiteral("User"), agentQuestion);
    window->history()->AddMessage(QStringLiteral("Agent"), agentAnswer);
    // The text is left unsent in the prompt, because nothing here presses the send button. The
    // picture shows a request in preparation next to a finished exchange.
    window->prompt()->setPlainText(QStringLiteral("Add a step for the release notes"));
    // Three messages: the one the window brought and the two added here. Messages reach the page
    // some time after AddMessage() returns, so the count is taken from the page itself.
    gallery.waitFor([&] {
        return window->history()->executeJavaScriptSync(QStringLiteral("document.querySelectorAll('.message-container').length"))
                   .toInt() >= 3;
    });
    gallery.take(QStringLiteral("agent-window"), window);
    delete window;
}

void chatPage(Gallery &gallery)
{
    ChatViewer chat;
    chat.resize(640, 720);
    bool opened = false;
    // Connected before show(), so that the opening of the page cannot pass unnoticed.
    QObject::connect(&chat, &ChatViewer::Opening, [&] { opened = true; });
    chat.show();
    gallery.waitFor([&] { return opened; });
    // The four messages use four different senders, so the page's look for each of them is in one
    // picture.
    chat.AddMessage(QStringLiteral("System"), QStringLiteral("Welcome. Ask about the document, or ask for a change."));
    chat.AddMessage(QStringLiteral("User"), agentQuestion);
    chat.AddMessage(QStringLiteral("Agent"), agentAnswer);
    chat.AddMessage(QStringLiteral("Error"), QStringLiteral("Connection error: the chat service did not answer in 30 seconds."));
    // Counts the four messages in the page, since they appear there after the calls have returned.
    gallery.waitFor([&] {
        return chat.executeJavaScriptSync(QStringLiteral("document.querySelectorAll('.message-container').length")).toInt() >= 4;
    });
    gallery.take(QStringLiteral("chat-page"), &chat);
}

struct Component
{
    // The name used on the command line. It selects a component and not a picture: "diff" writes
    // both diff and diff-moved-selected.
    const char *name;
    // A plain function pointer, so an entry has to be a function or a lambda that captures
    // nothing.
    void (*take)(Gallery &);
};

// Every component of the program, in the order they are pictured.
const QList<Component> &components()
{
    // Built on the first call and shared after that. The child walks it to take the pictures and
    // main() walks it to print the usage, so one new line here serves both.
    static const QList<Component> all{
        {"preview", preview},
        {"editor", editor},
        {"diff", diff},
        {"controls", controls},
        {"search-controls", searchControls},
        {"icons", icons},
        {"commit-dialog", commitDialog},
        {"tab-bar", tabBar},
        {"agent-window", agentWindow},
        {"chat-page", chatPage},
    };
    return all;
}

// ---- the two kinds of process -----------------------------------------------------------------------

// The child: pictures the components in one appearance at one scale.
int picture(const QString &folder, bool dark, const QStringList &only, int argc, char **argv)
{
    // Qt WebEngine accepts custom URL schemes only before the application object exists, so this
    // has to come before the QApplication below.
    PageScheme::registerScheme();
    QApplication app(argc, argv);
    // Fusion draws from the palette and looks alike on every desktop, so the pictures do not
    // depend on the machine's own style.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The dark appearance has three parts: this palette for Qt's own widgets, the override below
    // for the program's colours, and the --force-dark-mode flag that run() passes to the web
    // engine. Leaving one out gives a picture with mixed appearances.
    if (dark) {
        // What a dark desktop gives the program: a dark palette.
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
        palette.setColor(QPalette::WindowText, QColor(0xE6, 0xE6, 0xE6));
        palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
        palette.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
        palette.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xE6));
        palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
        palette.setColor(QPalette::ButtonText, QColor(0xE6, 0xE6, 0xE6));
        palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xE4));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        palette.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
        // The calls above without a group set the colour for all groups, the disabled one
        // included. The disabled greys must therefore come after them, or they would be
        // overwritten.
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
        QApplication::setPalette(palette);
    }
    // Set for the light appearance too, so that the result does not depend on what the desktop
    // reports.
    KorvantiColors::MacOS::setDarkModeOverride(dark);
    SpecialFolders::setResources(QStringLiteral(MARVOLIN_BENCH_RESOURCES_DIR));

    // The ratio reflects the QT_SCALE_FACTOR the child was started with, so the number in the file
    // names is the scale that was really in force.
    Gallery gallery(folder, dark, qRound(app.devicePixelRatio()));
    for (const Component &component : components()) {
        // An empty list means the full set. A name that matches no component selects nothing and
        // raises no error, so a run with only such names ends with code 0 and no pictures.
        if (!only.isEmpty() && !only.contains(QLatin1String(component.name)))
            continue;
        component.take(gallery);
    }
    // Decided after the last component, so one failure does not cost the pictures that follow it.
    return gallery.failed() ? 1 : 0;
}

// The parent: one child per appearance and scale, each in a temporary home.
int run(const QString &folder, const QStringList &only, const QString &self)
{
    // mkpath() also succeeds when the folder exists already, and pictures of the same name in it
    // are then replaced.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 2;
    }
    int status = 0;
    for (const bool dark : {false, true}) {
        for (const int scale : {1, 2}) {
            // Made anew for each child and removed at the end of the loop body, by which time the
            // child has been waited for.
            QTemporaryDir home;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
                // Each variable gets a folder named after it in lower case, so XDG_CACHE_HOME
                // points at xdg_cache_home inside the temporary home.
                const QString path = QDir(home.path()).filePath(QString::fromLatin1(variable).toLower());
                QDir().mkpath(path);
                // The runtime folder has to be accessible to its owner alone, or Qt complains
                // about its permissions. The same rights do for the others.
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                environment.insert(QLatin1String(variable), path);
            }
            // The loop above pointed HOME at a subfolder called home; this replaces that value
            // with the temporary folder itself.
            environment.insert(QStringLiteral("HOME"), home.path());
            // The offscreen platform needs no display, so the gallery also runs on a machine
            // without a desktop session.
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            // Qt reads this while the application starts, which is why the scale is handed over in
            // the environment and not set later in the child.
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.webenginecontext=false"));
            // Chromium refuses to run its sandbox as root, as in many containers, and the pages
            // would not load. Other users keep the sandbox.
            if (::geteuid() == 0)
                environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
            // Without the GPU the pages are drawn in software, which works on the offscreen
            // platform. The other switches stop first-run steps and background traffic that have
            // no part in a picture.
            QString flags = QStringLiteral("--disable-gpu --disable-background-networking --disable-component-update "
                                           "--no-first-run --disable-sync");
            if (dark)
                flags += QStringLiteral(" --force-dark-mode");
            // Chromium takes its switches when the engine starts, so the dark mode of the pages is
            // fixed for the life of a child.
            environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), flags);

            QProcess child;
            child.setProcessEnvironment(environment);
            // The child writes straight to the parent's output and error streams, so the paths
            // printed by take() appear as the pictures are made.
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            // main() reads these by position: the marker, the appearance, the folder, then the
            // component names. A change of order has to be made in both places.
            child.start(self, QStringList{QStringLiteral("--picture"), dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                          folder} + only);
            // -1 waits without a limit. The call returns false when the child could not be
            // started, and the exit code means something only after a normal exit, hence the order
            // of the tests. A failed child sets the status and the next combinations still run.
            if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
                std::fprintf(stderr, "the %s pictures at scale %d failed\n", dark ? "dark" : "light", scale);
                status = 1;
            }
        }
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // Read from argv by hand because no application object exists yet: picture() has to register
    // the page scheme before it makes one.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // At least three arguments are needed for the marker, the appearance and the folder. Without
    // component names mid(3) is empty, which picture() takes as the full set.
    if (arguments.size() >= 3 && arguments.first() == QLatin1String("--picture"))
        return picture(arguments.at(2), arguments.at(1) == QLatin1String("dark"), arguments.mid(3), argc, argv);
    // A first argument with a leading dash is taken as an option, so an output folder with such a
    // name has to be written as a path, like ./-pictures.
    if (arguments.isEmpty() || arguments.first().startsWith(QLatin1Char('-'))) {
        std::printf("usage: gallery OUTPUT_FOLDER [COMPONENT...]\ncomponents:");
        for (const Component &component : components())
            std::printf(" %s", component.name);
        std::printf("\n");
        // bench/run runs every benchmark without arguments: nothing to picture then.
        return arguments.isEmpty() || arguments.first() == QLatin1String("--help") ? 0 : 2;
    }
    // The parent draws nothing, so the core application is enough. It has to exist before
    // applicationFilePath() is called, and QProcess works with it too.
    QCoreApplication parent(argc, argv);
    // The children run this same program again, found by its own path. The folder is made absolute
    // here, so the paths they print are complete.
    return run(QDir(arguments.first()).absolutePath(), arguments.mid(1), QCoreApplication::applicationFilePath());
}
