#pragma once

// A directory tree list: the ancestors of the current directory, from the drive's root
// down to the directory itself, then its sub-folders. One click on an entry opens it.

#include <QListWidget>

namespace brimlet::ui {

class DirectoryChooser : public QListWidget {
    Q_OBJECT
public:
    enum Roles { PathRole = Qt::UserRole + 1 };

    explicit DirectoryChooser(QWidget* parent = nullptr);

    // The current directory in DOS form ("C:\cabs"; a root is "C:\").
    QString path() const { return path_; }
    // Opens a directory; a drive ("D:") opens that drive's current directory. A directory
    // that does not exist leaves the chooser as it was and returns false.
    bool setPath(const QString& dos);
    // Re-reads the current directory.
    void refresh();

    // Shows the entries in the grey of disabled text, or in the normal text colour.
    void setGreyText(bool grey);

signals:
    void pathChanged(const QString& path);
    void rightButtonPressed();

protected:
    // Whatever text colour it is given, it shows the window's disabled look while disabled.
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();

    QString path_;
};

}  // namespace brimlet::ui
