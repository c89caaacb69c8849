#pragma once

// The progress window: shown, not modal, while an outside command runs or a long list file
// is read, with a row of ten markers and an Abort button.
//
// How a job drives it:
//   QPointer<ProgressWindow> progress = new ProgressWindow(mainWindow);
//       Loading places it at the main window's left edge with the main window's width,
//       centred vertically on the screen, creates markers 1 to 9 as copies of marker 0 and
//       makes the main window its owner.
//   prepare(status, target)      the two centred text lines set, the markers lined up
//                                under the status line, Abort enabled, the mark cleared,
//                                the window shown (jobs::ProgressDisplay)
//   stepMarkers()                one step of the marker animation
//   statusLine(), targetLine()   the two centred text lines (they size themselves)
//   marker(0) ... marker(9)      the markers, plain widgets
//   abortButton()                "&Abort": always the default and the cancel button, so
//                                Enter and Esc press it while it is enabled; a press
//                                disables it and sets the abort mark to "X"; prepare()
//                                enables it again for the next run
//   abortMark(), setAbortMark()  "" while the job runs normally, "X" once Abort was pressed
//   show()                       shows it without waiting
//   progress->Unload();          hides it and deletes it (markers included) once control
//                                is back in the event loop; it is loaded anew next time
//
// The user cannot close the window: a close request from the window manager counts as a
// press of Abort. The window stays enabled when the job disables the main window (Qt would
// otherwise disable it with its owner), as Abort is the one thing the user can do then.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <array>

#include "jobs/job_window.h"

namespace brimlet::ui {

class ProgressWindow : public QDialog, public jobs::ProgressDisplay {
    Q_OBJECT
public:
    static constexpr int kMarkerCount = 10;

    // Loads the window; mainWindow is its owner and the reference for its placement.
    explicit ProgressWindow(QWidget* mainWindow);

    QLabel* statusLine() const { return statusLine_; }
    QLabel* targetLine() const { return targetLine_; }
    QWidget* marker(int j) const { return markers_.at(static_cast<size_t>(j)); }
    QPushButton* abortButton() const { return abortButton_; }

    void prepare(const QString& status, const std::optional<QString>& target) override;
    void stepMarkers() override;
    QString status() const override { return statusLine_->text(); }
    // The marker off the base line (-1: none yet) and the top of the marker row.
    int raisedMarker() const { return raisedMarker_; }
    int markerBaseLine() const { return baseLine_; }

    QString abortMark() const override { return abortMark_; }
    void setAbortMark(const QString& mark) { abortMark_ = mark; }

    // Hides the window and deletes it when control returns to the event loop.
    void Unload();

signals:
    // Abort was pressed (the mark is "X" now).
    void abortRequested();

public slots:
    // Esc presses Abort.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void pressAbort();

    QLabel* statusLine_;
    QLabel* targetLine_;
    std::array<QWidget*, kMarkerCount> markers_{};
    QPushButton* abortButton_;
    QString abortMark_;
    int raisedMarker_ = -1;
    int displacement_ = 5;  // the raised marker's offset; negated after every step
    int baseLine_ = 0;
};

}  // namespace brimlet::ui
