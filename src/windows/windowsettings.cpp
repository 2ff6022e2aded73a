#include "windows/windowsettings.h"

#include "agent/agentsettings.h"
#include "platform/dialogs.h"
#include "platform/runtimeexception.h"
#include "platform/settingsprovider.h"
#include "svg/korvantifontawesome.h"
#include "ui/foundation/coloredbutton.h"
#include "ui/foundation/coloredlabel.h"
#include "ui/foundation/titlestrip.h"

#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace {

const QString showDiffsSetting = QStringLiteral("showDiffs");
const QString defaultViewSetting = QStringLiteral("defaultView");

QPointer<windowSettings> &openWindow()
{
    static QPointer<windowSettings> window;
    return window;
}

QIcon eyeIcon(const QString &name)
{
    return QIcon(QPixmap::fromImage(
        KorvantiFontAwesome::Render(KorvantiFontAwesome::IconTypes::Solid, name, ColorGroup(QColor(0x49, 0x50, 0x57)), 16, 16)));
}

} // namespace

windowSettings *windowSettings::instance()
{
    if (!openWindow())
        openWindow() = new windowSettings();
    return openWindow();
}

QString windowSettings::normalisedTimeout(const QString &text)
{
    bool ok = false;
    const qint64 seconds = text.trimmed().toLongLong(&ok);
    return QString::number(std::clamp<qint64>(ok ? seconds : 0, 10, 999));
}

int windowSettings::viewIndex(const QString &stored)
{
    const QString text = stored.trimmed();
    return text == QLatin1String("1") ? 1 : text == QLatin1String("2") ? 2 : 0;
}

bool windowSettings::AgentField::changed() const
{
    return field->text() != shown;
}

windowSettings::windowSettings(QWidget *parent)
    : lsWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Marvolin Settings"));
    setFixedSize(328, 412);
    createControls();
}

void windowSettings::createControls()
{
    const TitleStrip strip = TitleStrip::make(this, QStringLiteral("Settings"), 328);
    m_rectTitlebar = strip.rectTitlebar;
    m_labelTitle = strip.labelTitle;

    const auto label = [this](const QString &name, const QString &text, const QRect &geometry) {
        auto *made = new ColoredLabel(text, this);
        made->setObjectName(name);
        made->setGeometry(geometry);
        made->setTextFormat(Qt::PlainText);
        return made;
    };

    // The check box and the radio buttons are only as wide as their box: the
    // light labels beside them are their captions, and a click on one acts
    // on its button.
    m_showEditDiffsLabel = label(QStringLiteral("showEditDiffsLabel"), QStringLiteral("Show Diffs when Editing"), QRect(42, 46, 266, 20));
    m_showEditDiffsLabel->installEventFilter(this);
    m_showEditDiffsValue = new QCheckBox(this);
    m_showEditDiffsValue->setObjectName(QStringLiteral("showEditDiffsValue"));
    m_showEditDiffsValue->setGeometry(20, 46, 20, 20);
    m_showEditDiffsValue->setAccessibleName(m_showEditDiffsLabel->text());

    label(QStringLiteral("defaultViewLabelHeader"), QStringLiteral("Default View"), QRect(20, 78, 288, 20));
    const QStringList views{QStringLiteral("Viewer"), QStringLiteral("Editor"), QStringLiteral("Side-by-Side")};
    for (int index = 0; index < views.size(); ++index) {
        const int top = 110 + 32 * index;
        ColoredLabel *caption = label(QStringLiteral("defaultViewLabel%1").arg(index), views.at(index), QRect(64, top, 244, 20));
        caption->installEventFilter(this);
        m_defaultViewLabel << caption;
        auto *button = new QRadioButton(this);
        button->setObjectName(QStringLiteral("defaultViewValue%1").arg(index));
        button->setGeometry(42, top, 20, 20);
        button->setAccessibleName(views.at(index));
        m_defaultViewValue << button;
    }

    // Holds the dialog's one action, store and close, which Return, Escape
    // and "Close" press. Never seen.
    m_backingButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_backingButton->setObjectName(QStringLiteral("backingButton"));
    m_backingButton->setGeometry(154, -362, 80, 20);
    m_backingButton->setFocusPolicy(Qt::NoFocus);

    m_buttonSubmit = new ColoredButton(QStringLiteral("Close"), this);
    m_buttonSubmit->setObjectName(QStringLiteral("buttonSubmit"));
    m_buttonSubmit->setGeometry(124, 376, 80, 24);
    m_buttonSubmit->setFocusPolicy(Qt::NoFocus);

    label(QStringLiteral("defaultViewLabelHeader1"), QStringLiteral("LLM Settings"), QRect(20, 206, 288, 20));
    m_aiAgentEndpointValue = agentField(QStringLiteral("aiAgentEndpointValue"), 238, QStringLiteral("Endpoint URL"));
    m_aiAgentKeyValue = agentField(QStringLiteral("aiAgentKeyValue"), 272, QStringLiteral("API Key"));
    m_aiAgentModelValue = agentField(QStringLiteral("aiAgentModelValue"), 306, QStringLiteral("Model"));
    m_aiAgentTimeoutValue = agentField(QStringLiteral("aiAgentTimeoutValue"), 340, QStringLiteral("Timeout"));
    m_aiAgentTimeoutValue->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), m_aiAgentTimeoutValue));

    // The key is a secret: masked until the user asks to see it.
    m_aiAgentKeyValue->setEchoMode(QLineEdit::Password);
    m_showKeyAction = m_aiAgentKeyValue->addAction(eyeIcon(QStringLiteral("eye")), QLineEdit::TrailingPosition);
    m_showKeyAction->setObjectName(QStringLiteral("showKeyAction"));
    m_showKeyAction->setCheckable(true);
    m_showKeyAction->setToolTip(QStringLiteral("Show the key"));
    connect(m_showKeyAction, &QAction::toggled, this, [this](bool shown) {
        m_aiAgentKeyValue->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        m_showKeyAction->setIcon(eyeIcon(shown ? QStringLiteral("eye-slash") : QStringLiteral("eye")));
        m_showKeyAction->setToolTip(shown ? QStringLiteral("Hide the key") : QStringLiteral("Show the key"));
    });

    m_endpoint.field = m_aiAgentEndpointValue;
    m_key.field = m_aiAgentKeyValue;
    m_model.field = m_aiAgentModelValue;

    connect(m_buttonSubmit, &ColoredButton::Pressed, m_backingButton, &QPushButton::click);
    connect(m_backingButton, &QPushButton::clicked, this, &windowSettings::backingButton_Pressed);
}

QLineEdit *windowSettings::agentField(const QString &name, int top, const QString &caption)
{
    auto *captionLabel = new ColoredLabel(caption, this);
    captionLabel->setObjectName(QString(name).replace(QLatin1String("Value"), QLatin1String("Label")));
    captionLabel->setGeometry(42, top + 2, 89, 20);

    auto *field = new QLineEdit(this);
    field->setObjectName(name);
    field->setGeometry(132, top, 176, 22);
    field->setFrame(true);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(0x6c, 0x75, 0x7d));
    field->setPalette(palette);
    captionLabel->setBuddy(field);
    return field;
}

void windowSettings::Opening()
{
    // Filled before their signals are connected: opening stores nothing.
    SettingsProvider *settings = SettingsProvider::instance();
    m_showEditDiffsValue->setChecked(settings->LookupBoolean(showDiffsSetting, false));
    m_defaultViewValue.at(viewIndex(settings->Lookup(defaultViewSetting, QStringLiteral("0"))))->setChecked(true);

    showProtected(m_endpoint, AgentSettings::endpointSetting, AgentSettings::endpointItem);
    showProtected(m_key, AgentSettings::keySetting, AgentSettings::keyItem);
    m_aiAgentModelValue->setText(settings->Lookup(QLatin1String(AgentSettings::modelSetting), QString()));
    m_aiAgentModelValue->setPlaceholderText(QLatin1String(AgentSettings::defaultModel));
    m_model.shown = m_aiAgentModelValue->text();
    m_aiAgentTimeoutValue->setText(normalisedTimeout(
        settings->Lookup(QLatin1String(AgentSettings::timeoutSetting), QString::number(AgentSettings::defaultTimeoutSeconds))));

    connect(m_showEditDiffsValue, &QCheckBox::toggled, this, &windowSettings::showEditDiffsValue_ValueChanged);
    for (int index = 0; index < m_defaultViewValue.size(); ++index) {
        connect(m_defaultViewValue.at(index), &QRadioButton::toggled, this,
                [this, index](bool selected) { defaultViewValue_ValueChanged(index, selected); });
    }
    m_aiAgentEndpointValue->setFocus();
}

void windowSettings::showProtected(AgentField &field, const char *setting, const char *item)
{
    const QString stored = SettingsProvider::instance()->Lookup(QLatin1String(setting), QString());
    if (stored.trimmed().isEmpty())
        return;
    try {
        field.field->setText(AgentSettings::reveal(QLatin1String(item), stored));
        field.shown = field.field->text();
    } catch (const RuntimeException &) {
        // Kept as it is stored unless the user types a new value.
        field.field->setPlaceholderText(QStringLiteral("Stored value cannot be read"));
    }
}

void windowSettings::showEditDiffsValue_ValueChanged(bool checked)
{
    SettingsProvider::instance()->setValue(showDiffsSetting, checked ? QStringLiteral("True") : QStringLiteral("False"));
}

void windowSettings::defaultViewValue_ValueChanged(int index, bool selected)
{
    if (selected)
        SettingsProvider::instance()->setValue(defaultViewSetting, QString::number(index));
}

void windowSettings::backingButton_Pressed()
{
    SettingsProvider *settings = SettingsProvider::instance();
    try {
        if (m_key.changed())
            settings->setValue(QLatin1String(AgentSettings::keySetting), AgentSettings::protect(QLatin1String(AgentSettings::keyItem), m_key.field->text()));
        if (m_endpoint.changed())
            settings->setValue(QLatin1String(AgentSettings::endpointSetting),
                               AgentSettings::protect(QLatin1String(AgentSettings::endpointItem), m_endpoint.field->text()));
    } catch (const RuntimeException &error) {
        // The protected value store cannot be written: the dialog stays with
        // what the user typed, so nothing is lost.
        Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Caution, windowTitle(),
                                              QStringLiteral("The chat service settings could not be stored."), error.message()),
                             this);
        return;
    }
    if (m_model.changed())
        settings->setValue(QLatin1String(AgentSettings::modelSetting), m_model.field->text());
    settings->setValue(QLatin1String(AgentSettings::timeoutSetting), normalisedTimeout(m_aiAgentTimeoutValue->text()));
    close();
}

void windowSettings::keyPressEvent(QKeyEvent *event)
{
    // The one button is both the default and the cancel button.
    if (!clickButtonForKey(event, m_backingButton, m_backingButton))
        lsWindow::keyPressEvent(event);
}

bool windowSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_showEditDiffsLabel)
            m_showEditDiffsValue->toggle();
        else if (const qsizetype index = m_defaultViewLabel.indexOf(qobject_cast<ColoredLabel *>(watched)); index >= 0)
            m_defaultViewValue.at(index)->setChecked(true);
    }
    return lsWindow::eventFilter(watched, event);
}
