#include "ui/main_window.h"

#include <QApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QUrl>

#include <algorithm>

#include "ui/app_icon.h"
#include "ui/command_button.h"
#include "ui/count_caption.h"
#include "ui/frame_painter.h"
#include "ui/hint_tracker.h"
#include "ui/icon_box.h"
#include "ui/progress_window.h"

namespace brimlet::ui {

namespace {

constexpr int kWindowWidthTwips = 8565;
constexpr int kWindowHeightTwips = 5970;

QLabel* makeLabel(QWidget* parent, const QString& caption, int left, int top) {
    auto* label = new QLabel(caption, parent);
    label->move(TwipsToPixels(left), TwipsToPixels(top));
    label->adjustSize();  // labels size themselves to their text
    return label;
}

// A count caption keeps to its column: it may take the room up to the next column's left
// edge, less a small gap, whatever the count.
QLabel* makeCount(QWidget* parent, const QString& caption, int left, int top, int nextLeft) {
    constexpr int kGap = 4;
    auto* label =
        new CountCaption(caption, TwipsToPixels(nextLeft) - TwipsToPixels(left) - kGap, parent);
    label->move(TwipsToPixels(left), TwipsToPixels(top));
    return label;
}

template <class W>
W* place(W* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsRect(left, top, width, height));
    return widget;
}

// A check box grows to its caption where the font in use is wider than the design's, up to
// the window's right edge; a tighter gap between box and caption keeps it inside.
QCheckBox* makeCheck(QWidget* parent, const QString& caption, int left, int top, int width,
                     int height) {
    auto* box = place(new QCheckBox(caption, parent), left, top, width, height);
    box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
    const int room = TwipsToPixels(kWindowWidthTwips) - box->x() - 1;
    const int wanted = std::min(box->sizeHint().width(), room);
    if (wanted > box->width())
        box->resize(wanted, box->height());
    return box;
}

}  // namespace

QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                 TwipsToPixels(height));
}

QRect MainWindow::iconShadowRect() {
    return TwipsRect(7305, 315, 480, 480);
}
int MainWindow::separatorGreyY() {
    return TwipsToPixels(5595);
}
int MainWindow::separatorWhiteY() {
    return TwipsToPixels(5610);
}

MainWindow::MainWindow(QWidget* parent) : PersistentCanvas(parent) {
    setUpFrame();
    // The controls are made group by group in tab order, which is also the order they stack
    // in (file list 2 over file list 1) and the order assistive tools list them in.
    makeReadControls();
    makeListingControls();
    makeExtractionControls();
    makeCommandControls();
    makeOverlayAndStatusControls();
    linkLabels();
    setControlTabOrder();
    setStartStates();

    hints = new HintTracker(*this);
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this] { showEnterButton(); });
}

void MainWindow::setUpFrame() {
    QFont f = font();
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8.25);
    setFont(f);
    setFixedSize(TwipsToPixels(kWindowWidthTwips), TwipsToPixels(kWindowHeightTwips));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
}

// What to read and where: the file type and file, the cabinets' and the list files' folders.
void MainWindow::makeReadControls() {
    fileTypeLabel = makeLabel(this, "File &Type:", 2295, 75);
    fileType = place(new QComboBox(this), 2295, 330, 2010, 315);
    fi_q = makeLabel(this, "C&AB Files:", 2295, 750);
    fileChooser = place(new FileChooser(this), 2295, 1005, 2010, 1395);
    cabDriveLabel = makeLabel(this, "CAB Files Dri&ve:", 135, 75);
    cabDrive = place(new DriveChooser(this), 135, 330, 2010, 315);
    cabDirLabel = makeLabel(this, "CAB Files Director&y:", 135, 750);
    cabDir = place(new DirectoryChooser(this), 135, 1005, 2010, 1380);
    listDriveLabel = makeLabel(this, "&List Files Drive:", 4455, 75);
    listDrive = place(new DriveChooser(this), 4455, 330, 2010, 315);
    listDirLabel = makeLabel(this, "Li&st Files Directory:", 4455, 750);
    listDir = place(new DirectoryChooser(this), 4455, 1005, 2010, 1380);
}

// The listing's options and the button that reads the cabinets.
void MainWindow::makeListingControls() {
    chainedCheck = makeCheck(this, "Incl. Chained CA&Bs", 6630, 1005, 1815, 210);
    temporaryCheck = makeCheck(this, "Te&mporary List File", 6630, 1305, 1815, 225);
    listingConsoleCheck = makeCheck(this, "Show DOS-&Window", 6630, 1620, 1785, 240);
    bt_readdir = place(new CommandButton("&Read CAB Directory", this), 6615, 2025, 1815, 360);
}

// The destination, the catalogue's files and cabinets, and the extraction's option and button.
void MainWindow::makeExtractionControls() {
    extractDriveLabel = makeLabel(this, "Extract to &Drive:", 135, 2460);
    extractDrive = place(new DriveChooser(this), 135, 2715, 2010, 315);
    extractDirLabel = makeLabel(this, "Extract to Direct&ory:", 135, 3150);
    extractDir = place(new DirectoryChooser(this), 135, 3420, 2010, 2055);
    li_files = makeCount(this, "0 &File(s) in Cabinet:", 2295, 2460, 4455);
    fileList1 = place(new CatalogueListView(CatalogueListView::Selection::Simple, this), 2295, 2715,
                      2010, 2760);
    li_cabs = makeCount(this, "0 &Cabinet(s):", 4455, 2460, 6615);
    cabinetList = place(new CatalogueListView(CatalogueListView::Selection::Simple, this), 4455,
                        2715, 2010, 2760);
    extractionConsoleCheck = makeCheck(this, "S&how DOS-Window", 6630, 4620, 1785, 240);
    extractButton = place(new CommandButton("&Extract File(s)", this), 6615, 4110, 1815, 360);
}

// Exit, About and the picture.
void MainWindow::makeCommandControls() {
    exitButton = place(new CommandButton("E&xit", this), 6615, 5100, 1815, 360);
    aboutButton = place(new CommandButton("Abo&ut...", this), 6615, 2715, 1815, 360);
    iconBox = place(new IconBox(this), 7200, 210, 480, 480);
}

// File list 2 over file list 1, the hint line, the selection's count and the lists' menu.
void MainWindow::makeOverlayAndStatusControls() {
    fileList2 = place(new CatalogueListView(CatalogueListView::Selection::Extended, this), 2295,
                      2715, 2010, 2760);
    hintLine = makeLabel(this, "   ", 135, 5670);
    lb_selected = makeLabel(this, "lb_selected", 6615, 3630);
    selectionMenu = new SelectionMenu(this);
    // The menu's shortcut keys act while the window is active, not only while it is open.
    addActions(selectionMenu->actions());
}

// Access keys of labels move the focus to the control that follows them.
void MainWindow::linkLabels() {
    fileTypeLabel->setBuddy(fileType);
    fi_q->setBuddy(fileChooser);
    cabDriveLabel->setBuddy(cabDrive);
    cabDirLabel->setBuddy(cabDir);
    listDriveLabel->setBuddy(listDrive);
    listDirLabel->setBuddy(listDir);
    extractDriveLabel->setBuddy(extractDrive);
    extractDirLabel->setBuddy(extractDir);
    li_files->setBuddy(fileList1);
    li_cabs->setBuddy(cabinetList);
}

void MainWindow::setControlTabOrder() {
    const QList<QWidget*> tabOrder = {fileType,      fileChooser,    cabDrive,
                                      cabDir,        listDrive,      listDir,
                                      chainedCheck,  temporaryCheck, listingConsoleCheck,
                                      bt_readdir,    extractDrive,   extractDir,
                                      fileList1,     cabinetList,    extractionConsoleCheck,
                                      extractButton, exitButton,     aboutButton,
                                      fileList2};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

// Only what is always usable is enabled; file list 2 is hidden.
void MainWindow::setStartStates() {
    for (QWidget* w : std::initializer_list<QWidget*>{cabDriveLabel,
                                                      cabDrive,
                                                      cabDirLabel,
                                                      cabDir,
                                                      extractDriveLabel,
                                                      extractDrive,
                                                      extractDirLabel,
                                                      extractDir,
                                                      fi_q,
                                                      fileChooser,
                                                      li_files,
                                                      fileList1,
                                                      fileList2,
                                                      li_cabs,
                                                      cabinetList,
                                                      iconBox,
                                                      chainedCheck,
                                                      temporaryCheck,
                                                      listingConsoleCheck,
                                                      bt_readdir,
                                                      extractButton,
                                                      extractionConsoleCheck}) {
        w->setEnabled(false);
    }
    fileList2->hide();
}

MainWindow::~MainWindow() {
    // Destroying the controls moves the focus; by then this is no MainWindow any more.
    disconnect(focusWatch_);
}

void MainWindow::Load() {
    setWindowIcon(AppIcon());
    iconBox->setPixmap(AppIconPixmap(32));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->geometry();
        move(avail.left() + (avail.width() - width()) / 2,
             avail.top() + (avail.height() - height()) / 2);
    }
    fileList2->setGeometry(fileList1->geometry());
    for (DriveChooser* chooser : {cabDrive, extractDrive}) {
        QPalette p = chooser->palette();
        p.setColor(QPalette::Text, palette().color(QPalette::Disabled, QPalette::Text));
        p.setColor(QPalette::ButtonText, palette().color(QPalette::Disabled, QPalette::Text));
        chooser->setPalette(p);
    }
    cabDir->setGreyText(true);
    extractDir->setGreyText(true);
    for (QWidget* control : std::initializer_list<QWidget*>{cabDrive, cabDir, fileChooser, fileType,
                                                            fileList1, cabinetList, listDrive,
                                                            listDir, extractDrive, extractDir}) {
        DrawFrame3D(control, 1);
    }
}

void MainWindow::setDefaultButton(QPushButton* button) {
    defaultButton_ = button;
    showEnterButton();
}

void MainWindow::showEnterButton() {
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    QPushButton* enter = focused ? focused : defaultButton_;
    for (QPushButton* button : {bt_readdir, aboutButton, extractButton, exitButton})
        button->setDefault(button == enter);
}

ProgressWindow& MainWindow::LoadProgressWindow() {
    if (!progressWindow_)
        progressWindow_ = new ProgressWindow(this);
    return *progressWindow_;
}

void MainWindow::UnloadProgressWindow() {
    if (progressWindow_)
        progressWindow_->Unload();
    progressWindow_ = nullptr;
}

void MainWindow::activateFromOutside(const QByteArray& activationToken) {
    if (isMinimized())
        showNormal();
    raise();
    // Qt 6.4 has no public call that takes an activation token. Qt's Wayland plugin, in the
    // versions that take a token from outside for xdg-activation-v1, reads the environment's
    // XDG_ACTIVATION_TOKEN once in requestActivate(). It is set only for that call, so that
    // no program started later inherits it.
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    const bool useToken = wayland && !activationToken.isEmpty();
    if (useToken)
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    activateWindow();
    if (useToken)
        qunsetenv("XDG_ACTIVATION_TOKEN");
}

void MainWindow::setFileDropFilter(std::function<bool(const QString&)> accepts) {
    acceptsDrop_ = std::move(accepts);
    setAcceptDrops(bool(acceptsDrop_));
}

QString MainWindow::droppableFile(const QMimeData* mime) const {
    if (!acceptsDrop_ || !mime || !mime->hasUrls())
        return QString();
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return QString();
    // file://localhost/PATH is the file PATH (RFC 8089); a file of another host is not ours.
    QUrl url = urls.front();
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        url.setHost(QString());
    if (!url.host().isEmpty())
        return QString();
    const QString path = url.toLocalFile();
    return acceptsDrop_(path) ? path : QString();
}

// A drop only reads the file: it is taken as a copy (or a link), never as a move, after
// which the source would delete it.
static bool takeAsCopy(QDropEvent* event) {
    const Qt::DropActions possible = event->possibleActions();
    if (possible & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
    } else if (possible & Qt::LinkAction) {
        event->setDropAction(Qt::LinkAction);
    } else {
        return false;
    }
    event->accept();
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (droppableFile(event->mimeData()).isEmpty() || !takeAsCopy(event))
        event->ignore();  // no drop cursor
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (droppableFile(event->mimeData()).isEmpty() || !takeAsCopy(event))
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = droppableFile(event->mimeData());
    if (path.isEmpty() || !takeAsCopy(event)) {
        event->ignore();
        return;
    }
    emit fileDropped(path);
}

void MainWindow::paintBackground(QPainter& painter) {
    painter.fillRect(iconShadowRect(), QColor(0x80, 0x80, 0x80));
    const int left = TwipsToPixels(135), right = TwipsToPixels(8430);
    painter.fillRect(QRect(left, separatorGreyY(), right - left, 1), QColor(0x80, 0x80, 0x80));
    painter.fillRect(QRect(left, separatorWhiteY(), right - left, 1), QColor(0xFF, 0xFF, 0xFF));
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Enter reaches the window only when the focused control did not use it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && defaultButton_ &&
        defaultButton_->isEnabled()) {
        defaultButton_->click();
        return;
    }
    PersistentCanvas::keyPressEvent(event);
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && progressWindow_ &&
        progressWindow_->isVisible()) {
        // Queued: the window system is still handing the activation to this window.
        QMetaObject::invokeMethod(
            progressWindow_,
            [p = progressWindow_] {
                if (p && p->isVisible()) {
                    p->raise();
                    p->activateWindow();
                }
            },
            Qt::QueuedConnection);
    }
    return PersistentCanvas::event(event);
}

}  // namespace brimlet::ui
