#include "ui/hint_tracker.h"

#include <QMouseEvent>

#include "helpers/process_values.h"
#include "ui/hint_line.h"
#include "ui/hint_texts.h"
#include "ui/main_window.h"

namespace brimlet::ui {

namespace {

std::function<std::optional<QString>()> fixed(QString text) {
    return [text = std::move(text)] { return std::optional<QString>(text); };
}

}  // namespace

HintTracker::HintTracker(MainWindow& window) : QObject(&window), window_(window) {
    MainWindow& w = window_;
    w.hintLine->setTextFormat(Qt::PlainText);

    watch(w.exitButton, fixed(ExitButtonHint()));
    watch(w.extractButton, fixed(ExtractButtonHint()));
    watch(w.chainedCheck, fixed(ChainedCheckHint()));
    watch(w.temporaryCheck, fixed(TemporaryCheckHint()));
    watch(w.listingConsoleCheck, fixed(ListingConsoleCheckHint()));
    watch(w.extractionConsoleCheck, fixed(ExtractionConsoleCheckHint()));
    watch(w.cabinetList, fixed(CabinetListHint()));
    watch(w.fileList1, fixed(FileListHint()));
    watch(w.fileList2, fixed(FileListHint()));

    watch(w.aboutButton,
          [] { return std::optional<QString>(AboutButtonHint(helpers::DisplayName())); });
    watch(w.bt_readdir, [&w] { return ReadButtonHint(w.fileType->currentIndex()); });
    watch(w.fileChooser, [&w] { return FileChooserHint(w.fileType->currentIndex()); });
    const auto directory = [](DirectoryChooserKind kind) {
        return [kind] {
            return std::optional<QString>(
                DirectoryChooserHint(kind, helpers::Process().WinVersionCode));
        };
    };
    watch(w.cabDir, directory(DirectoryChooserKind::Cabinet));
    watch(w.listDir, directory(DirectoryChooserKind::ListFile));
    watch(w.extractDir, directory(DirectoryChooserKind::ExtractTo));

    for (QWidget* label : std::initializer_list<QWidget*>{
             w.cabDriveLabel, w.cabDirLabel, w.extractDriveLabel, w.extractDirLabel,
             w.fileTypeLabel, w.fi_q, w.li_files, w.listDriveLabel, w.listDirLabel, w.li_cabs,
             w.lb_selected, w.hintLine}) {
        watch(label, Hint());
    }

    // Each hint is also its control's accessible description; the composed ones follow the
    // File Type.
    describe();
    connect(w.fileType, &QComboBox::currentIndexChanged, this, &HintTracker::describe);

    // The background: moves that reach the window itself. The drive choosers, the File Type
    // box and the icon box are not watched; moves over them never change the line.
    window_.setMouseTracking(true);
    window_.installEventFilter(this);
}

void HintTracker::watch(QWidget* control, Hint hint) {
    const Entry entry{control, std::move(hint)};
    QList<QWidget*> targets{control};
    for (QWidget* inner : control->findChildren<QWidget*>()) {
        // Pop-ups of a control are windows of their own and have no hint.
        if (inner->window() == control->window())
            targets << inner;
    }
    for (QWidget* target : targets) {
        target->setMouseTracking(true);
        target->installEventFilter(this);
        watched_.insert(target, entry);
    }
}

void HintTracker::describe() {
    for (const Entry& entry : std::as_const(watched_)) {
        if (!entry.hint)
            continue;
        if (std::optional<QString> text = entry.hint())
            entry.control->setAccessibleDescription(*text);
    }
}

bool HintTracker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseMove || !window_.isEnabled())
        return QObject::eventFilter(watched, event);
    if (watched == &window_) {
        // A move that a child passed on to the window is not one over the background.
        const auto* move = static_cast<QMouseEvent*>(event);
        if (!window_.childAt(move->position().toPoint()))
            ShowHint(window_, QString());
    } else if (auto it = watched_.constFind(watched); it != watched_.constEnd()) {
        onMove(*it);
    }
    return QObject::eventFilter(watched, event);
}

void HintTracker::onMove(const Entry& entry) {
    if (!entry.hint || !entry.control->isEnabled()) {
        ShowHint(window_, QString());
        return;
    }
    if (std::optional<QString> text = entry.hint())
        ShowHint(window_, *text);
}

}  // namespace brimlet::ui
