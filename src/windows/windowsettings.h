#pragma once

#include "ui/foundation/lswindow.h"

#include <QList>
#include <QString>

class ColoredButton;
class ColoredLabel;
class QAction;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The settings dialog. Two preferences of the document view are stored the
// moment they change: "Show Diffs when Editing" (showDiffs, read at the next
// start) and the default view (defaultView: 0 Viewer, 1 Editor,
// 2 Side-by-Side). The chat service's endpoint, key, model and time-out are
// stored when the dialog is left with "Close", Return or Escape; its close
// box leaves them as they were. The endpoint and the key are protected values
// (AgentSettings::protect): the settings file never holds them in clear, and
// the key shows masked until the user asks to see it. Only a field the user
// changed is stored again, so a value that could not be shown (a password
// file gone, a damaged entry) is never replaced by an empty one unasked.
//
// One window at a time (instance()); it deletes itself when closed, so every
// showing reads the settings afresh.
class windowSettings : public lsWindow
{
    Q_OBJECT

public:
    // The open settings window, or a new one.
    static windowSettings *instance();

    explicit windowSettings(QWidget *parent = nullptr);

    // The time-out as it is shown and stored: the whole number the text
    // reads as (0 for none), at least 10 and at most 999 seconds.
    static QString normalisedTimeout(const QString &text);
    // The view index a stored defaultView names; 0 for anything but "1" and "2".
    static int viewIndex(const QString &stored);

    QWidget *rectTitlebar() const { return m_rectTitlebar; }
    QLabel *labelTitle() const { return m_labelTitle; }
    ColoredLabel *showEditDiffsLabel() const { return m_showEditDiffsLabel; }
    QCheckBox *showEditDiffsValue() const { return m_showEditDiffsValue; }
    ColoredLabel *defaultViewLabel(int index) const { return m_defaultViewLabel.value(index); }
    QRadioButton *defaultViewValue(int index) const { return m_defaultViewValue.value(index); }
    QPushButton *backingButton() const { return m_backingButton; }
    ColoredButton *buttonSubmit() const { return m_buttonSubmit; }
    QLineEdit *aiAgentEndpointValue() const { return m_aiAgentEndpointValue; }
    QLineEdit *aiAgentKeyValue() const { return m_aiAgentKeyValue; }
    QLineEdit *aiAgentModelValue() const { return m_aiAgentModelValue; }
    QLineEdit *aiAgentTimeoutValue() const { return m_aiAgentTimeoutValue; }
    // Shows or masks the key.
    QAction *showKeyAction() const { return m_showKeyAction; }

protected:
    void Opening() override;
    // Return and Escape store and close, wherever the focus is.
    void keyPressEvent(QKeyEvent *event) override;
    // A click on a caption acts on its check box or radio button.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A text field of the agent's settings and what it showed when the window
    // opened.
    struct AgentField
    {
        QLineEdit *field = nullptr;
        QString shown;
        bool changed() const;
    };

    void createControls();
    QLineEdit *agentField(const QString &name, int top, const QString &caption);
    void showProtected(AgentField &field, const char *setting, const char *item);
    void showEditDiffsValue_ValueChanged(bool checked);
    void defaultViewValue_ValueChanged(int index, bool selected);
    void backingButton_Pressed();

    QWidget *m_rectTitlebar = nullptr;
    QLabel *m_labelTitle = nullptr;
    ColoredLabel *m_showEditDiffsLabel = nullptr;
    QCheckBox *m_showEditDiffsValue = nullptr;
    QList<ColoredLabel *> m_defaultViewLabel;
    QList<QRadioButton *> m_defaultViewValue;
    QPushButton *m_backingButton = nullptr;
    ColoredButton *m_buttonSubmit = nullptr;
    QLineEdit *m_aiAgentEndpointValue = nullptr;
    QLineEdit *m_aiAgentKeyValue = nullptr;
    QLineEdit *m_aiAgentModelValue = nullptr;
    QLineEdit *m_aiAgentTimeoutValue = nullptr;
    QAction *m_showKeyAction = nullptr;

    AgentField m_endpoint;
    AgentField m_key;
    AgentField m_model;
};
