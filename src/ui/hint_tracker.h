#pragma once

// Follows the mouse over the main window and keeps the hint line up to date: a control with
// a hint shows it, a label or the window's background empties the line, and the drive
// choosers, the File Type box and the icon box leave it as it is. Hints are looked up at
// the moment of each move, so the composed ones follow the File Type and the version code.
//
// While the main window is disabled (a job runs) nothing is written, so the job's text
// stays. A disabled control counts as background: it is not usable, so it clears the line.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace brimlet::ui {

class MainWindow;

class HintTracker : public QObject {
    Q_OBJECT
public:
    // Watches every control of the window; the tracker is a child of the window.
    explicit HintTracker(MainWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Hint = std::function<std::optional<QString>()>;
    struct Entry {
        QWidget* control;  // the control a move over this object belongs to
        Hint hint;         // empty: the control clears the line
    };

    // Watches the control and the widgets inside it (an item view's viewport, scroll bars).
    void watch(QWidget* control, Hint hint);
    void onMove(const Entry& entry);
    // Gives every control with a hint that hint as its accessible description.
    void describe();

    MainWindow& window_;
    QHash<QObject*, Entry> watched_;
};

}  // namespace brimlet::ui
