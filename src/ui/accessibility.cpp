#include "ui/accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>

#include <algorithm>

#include "ui/about_window.h"
#include "ui/catalogue_list_accessible.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

namespace brimlet::ui {

namespace {

// A window that is used modally: the about window is shown modally, and while the progress
// window is up the job has the main window (it takes no input but Abort).
class ModalWindowAccessible : public QAccessibleWidget {
public:
    explicit ModalWindowAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Dialog) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.modal = true;
        return s;
    }
};

// The progress window's ten markers as one progress indicator without a known end.
class ProgressIndicatorAccessible : public QAccessibleInterface, public QAccessibleValueInterface {
public:
    explicit ProgressIndicatorAccessible(ProgressWindow* window) : window_(window) {}

    bool isValid() const override { return !window_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }

    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(window_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!window_)
            return QString();
        if (t == QAccessible::Name)
            return QStringLiteral("Progress");
        if (t == QAccessible::Description)
            return window_->statusLine()->text();
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!window_)
            return QRect();
        QRect markers;
        for (int j = 0; j < ProgressWindow::kMarkerCount; ++j)
            markers |= window_->marker(j)->geometry();
        return QRect(window_->mapToGlobal(markers.topLeft()), markers.size());
    }
    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!window_)
            return s;
        s.readOnly = true;
        s.invisible = !window_->isVisible();
        s.busy = window_->abortMark().isEmpty();
        s.animated = s.busy;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : nullptr;
    }

    // No known end: minimum and maximum are both 0, as for a busy indicator.
    QVariant currentValue() const override { return 0; }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 0; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 0; }

private:
    QPointer<ProgressWindow> window_;
};

// A drop-down list. On Linux Qt names one by its current value and leaves the caption to the
// labelled-by relation, so a screen reader that reads names hears "c: [/home/ann]" for each
// of the three drive lists. This one is named by its accessible name (the caption) where it
// has one; the current entry stays its value, and its pop-up list its one child.
class LabelledComboAccessible : public QAccessibleWidget {
public:
    explicit LabelledComboAccessible(QComboBox* box)
        : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        const QComboBox* box = combo();
        if (t == QAccessible::Value || (t == QAccessible::Name && box->accessibleName().isEmpty()))
            return box->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        return iface && iface->object() == combo()->view() ? 0 : -1;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction())
            combo()->showPopup();
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

class ProgressWindowAccessible : public ModalWindowAccessible {
public:
    explicit ProgressWindowAccessible(ProgressWindow* w) : ModalWindowAccessible(w) {}
    ~ProgressWindowAccessible() override {
        if (indicator_)
            QAccessible::deleteAccessibleInterface(indicator_);
    }

    int childCount() const override { return int(parts().size()) + 1; }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> widgets = parts();
        if (index >= 0 && index < widgets.size())
            return QAccessible::queryAccessibleInterface(widgets[index]);
        return index == widgets.size() ? indicator() : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        if (!iface)
            return -1;
        if (indicator_ && iface == QAccessible::accessibleInterface(indicator_))
            return int(parts().size());
        return int(parts().indexOf(qobject_cast<QWidget*>(iface->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (QAccessibleInterface* markers = indicator(); markers->rect().contains(x, y))
            return markers;
        const QList<QWidget*> widgets = parts();
        for (QWidget* w : widgets) {
            if (w->isVisible() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(w);
        }
        return nullptr;
    }

private:
    ProgressWindow* progress() const { return static_cast<ProgressWindow*>(widget()); }

    // The window's own widgets without the markers, in creation order.
    QList<QWidget*> parts() const {
        ProgressWindow* window = progress();
        QList<QWidget*> widgets;
        for (QObject* o : window->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow())
                continue;
            bool marker = false;
            for (int j = 0; j < ProgressWindow::kMarkerCount && !marker; ++j)
                marker = window->marker(j) == w;
            if (!marker)
                widgets << w;
        }
        return widgets;
    }

    QAccessibleInterface* indicator() const {
        if (!indicator_) {
            // Owned by Qt's cache; deleted with this interface.
            indicator_ = QAccessible::registerAccessibleInterface(
                new ProgressIndicatorAccessible(progress()));
        }
        return QAccessible::accessibleInterface(indicator_);
    }

    mutable QAccessible::Id indicator_ = 0;
};

template <class T>
bool isClass(const QString& key) {
    return key == QLatin1StringView(T::staticMetaObject.className());
}

QAccessibleInterface* programInterfaces(const QString& key, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (isClass<CatalogueListView>(key))
        return new CatalogueListAccessible(static_cast<CatalogueListView*>(widget));
    if (isClass<MainWindow>(key))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (isClass<ProgressWindow>(key))
        return new ProgressWindowAccessible(static_cast<ProgressWindow*>(widget));
    if (isClass<AboutWindow>(key))
        return new ModalWindowAccessible(widget);
    if (isClass<QComboBox>(key))
        return new LabelledComboAccessible(static_cast<QComboBox*>(widget));
    return nullptr;
}

}  // namespace

void InstallAccessibility() {
    QAccessible::installFactory(programInterfaces);  // Qt keeps one entry per factory
}

void NameListsAfterLabels(MainWindow& w) {
    w.fileList1->setNameLabel(w.li_files);
    w.fileList2->setNameLabel(w.li_files);
    w.cabinetList->setNameLabel(w.li_cabs);
    // A drop-down list would otherwise be named by its current value ("c: [/home/ann]").
    const std::initializer_list<std::pair<QWidget*, QLabel*>> choosers = {
        {w.fileChooser, w.fi_q},
        {w.cabDir, w.cabDirLabel},
        {w.listDir, w.listDirLabel},
        {w.extractDir, w.extractDirLabel},
        {w.cabDrive, w.cabDriveLabel},
        {w.listDrive, w.listDriveLabel},
        {w.extractDrive, w.extractDriveLabel},
        {w.fileType, w.fileTypeLabel}};
    for (const auto& [list, label] : choosers)
        list->setAccessibleName(StripAccessKey(label->text()));
    // Both console boxes read "Show DOS-Window"; the name says which job each belongs to.
    w.listingConsoleCheck->setAccessibleName(StripAccessKey(w.listingConsoleCheck->text()) +
                                             QStringLiteral(" (reading)"));
    w.extractionConsoleCheck->setAccessibleName(StripAccessKey(w.extractionConsoleCheck->text()) +
                                                QStringLiteral(" (extracting)"));
    // The file chooser's caption follows the File Type ("CAB Files:", "CAB List Files:").
    QObject::connect(w.fileType, &QComboBox::currentIndexChanged, w.fileChooser,
                     [&w] { w.fileChooser->setAccessibleName(StripAccessKey(w.fi_q->text())); });
}

}  // namespace brimlet::ui
