/*
 * Builds what an extraction test works on and reads back what it left behind. A CabinetSet drives
 * the whole path: write() turns it into cabinets below the temporary drive, load() writes the
 * matching list file and has a new main window read it, and expected() turns the same entries into
 * the map that filesBelow() should return. The window, selection, reader and job pointers belong
 * to the window setup, so they are null before load() and replaced by a further one. Broken
 * preparation mostly ends the program through qFatal, as a QVERIFY here would return only from the
 * helper.
 */
#include "extraction_fixture.h"

#include <QtTest>

#include <algorithm>
#include <fstream>

#include "catalogue/catalogue_model.h"
#include "catalogue/list_file_reader.h"
#include "extraction/extraction_job.h"
#include "extraction/file_selection.h"
#include "extraction/selection_window.h"
#include "gui/message_seam.h"
#include "gui/screen_pointer.h"
#include "jobs/job_scope.h"
#include "platform/dos_drives.h"
#include "support/app_fixture.h"
#include "support/job_wait.h"
#include "ui/main_window.h"

using namespace brimlet;
namespace fs = std::filesystem;

namespace extraction_test {

QString FirstMessage(const platform::MessageSeamScope& scope) {
    return scope.shown().empty() ? QString() : scope.shown().front().text;
}

// Tests name these entries by position, so their order matters: {0, 1, 5} given to expected()
// means readme.txt, setup.inf and d.hlp.
CabinetSet ThreeCabinetSet() {
    return {"Disks",
            {"set_01.cab", "set_02.cab", "set_03.cab"},
            {{"readme.txt", "Read me first.\r\n", 0},
             {"setup.inf", std::string(3000, 'i') + "[setup]\r\n", 0},
             {"system\\foo.dll", std::string(70000, 'f') + "end of foo", 1},
             {"b.dll", "bbb", 1},
             {"c.hlp", "help c", 2},
             {"d.hlp", std::string(5000, 'd'), 2}}};
}

CabinetSet LongNamesSet(int perCabinet) {
    CabinetSet set{"Disks", {"set_01.cab", "set_02.cab"}, {}};
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < perCabinet; ++i) {
            // Numbering runs on across the cabinets, which keeps each name unique in the set: with
            // 1,500 per cabinet, the second starts at Folder_2\entry_01500_of_a_long_set.txt,
            // holding "1500".
            const int n = c * perCabinet + i;
            set.entries.push_back({QString("Folder_%1\\entry_%2_of_a_long_set.txt")
                                       .arg(n % 7)
                                       .arg(n, 5, 10, QChar('0'))
                                       .toStdString(),
                                   std::to_string(n), c});
        }
    }
    return set;
}

// Splits the padding over variables of at most 100,000 characters: 250,000 gives two full ones and
// one of 50,000. Zero or a negative count sets none. Numbering starts at 0 for each object, so two
// alive at once would share variables.
EnvironmentPadding::EnvironmentPadding(qsizetype bytes) {
    const qsizetype chunk = 100000;
    for (int i = 0; bytes > 0; ++i) {
        const QByteArray name = "BRIMLET_TEST_PAD_" + QByteArray::number(i);
        qputenv(name, QByteArray(std::min(bytes, chunk), 'p'));
        names_ << name;
        bytes -= chunk;
    }
}

EnvironmentPadding::~EnvironmentPadding() {
    for (const QByteArray& name : names_)
        qunsetenv(name);
}

// c_ is initialised from drive_, which must therefore stay declared before it. The lists folder is
// made here because load() opens a file in it, and a stream creates no folders.
Fixture::Fixture() : drive_(std::make_unique<testsupport::TempDriveC>()), c_(drive_->c()) {
    fs::create_directories(c_ / "lists");
}

// Defined here because the header only forward-declares the types both pointers own. The window
// goes first, while the drive its choosers point to still exists.
Fixture::~Fixture() {
    app_.reset();
    drive_.reset();
}

app::MainController& Fixture::controller() {
    return app_->controller();
}

catalogue::ListFileCreator& Fixture::creator() {
    return *app_->controller().creator;
}

// Can be called again after load() to change the cabinets behind a list already read, since load()
// does not touch them.
std::vector<cabwriter::CabinetImage> Fixture::write(const CabinetSet& set) {
    const size_t n = set.cabinets.size();
    cabwriter::CabinetLayout layout;
    layout.folders.resize(n);
    // Files are laid out cabinet by cabinet, each cabinet's in a folder of its own, whatever the
    // order of the set's entries.
    for (size_t k = 0; k < n; ++k) {
        for (const Entry& e : set.entries) {
            if (size_t(e.cabinet) != k)
                continue;
            cabwriter::CabFile f;
            f.name = e.name;
            f.data = e.data;
            f.folder = int(k);
            layout.files.push_back(f);
        }
    }
    // One limit serves the whole chain, hence the equal number of entries per cabinet: 6 entries
    // in 3 cabinets give 2. An uneven set could be split elsewhere than its indices say.
    if (n > 1)
        layout.maxFilesPerCabinet = set.entries.size() / n;
    layout.cabinetNames = set.cabinets;
    auto images = cabwriter::writeCabinetSet(layout, c_ / set.folder);
    if (images.size() != n)
        qFatal("the writer made %d cabinets, not %d", int(images.size()), int(n));
    return images;
}

void Fixture::load(const CabinetSet& set, const QString& destination) {
    QString folder = QString::fromStdString(set.folder).replace(u'/', u'\\');
    const QString first =
        "C:\\" + folder.toUpper() + "\\" + QString::fromStdString(set.cabinets.front()).toUpper();
    // For the three-cabinet set this gives "00006 C:\DISKS\SET_01.CAB".
    QByteArray text = QByteArray::number(qsizetype(set.entries.size())).rightJustified(5, '0') +
                      ' ' + first.toUtf8() + "\r\n";
    for (size_t k = 0; k < set.cabinets.size(); ++k) {
        text += "Cabinet " + QByteArray::fromStdString(set.cabinets[k]) + "\r\n";
        for (const Entry& e : set.entries) {
            if (size_t(e.cabinet) == k)
                text += QByteArray::fromStdString(e.name) + '\t' + QByteArray::number(k) + "\r\n";
        }
    }
    const char* listName = set.cabinets.size() > 1 ? "set.caf" : "one.ccf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the reader opens it.
    std::ofstream(c_ / "lists" / listName, std::ios::binary) << text.toStdString();

    fs::create_directories(c_ / destination.toStdString());
    app_ = std::make_unique<testsupport::MainWindowSetup>();
    w_ = &app_->window();
    selection_ = app_->controller().selection;
    reader_ = app_->controller().reader;
    job_ = app_->controller().extraction;
    w_->cabDir->setPath("C:\\");
    w_->extractDir->setPath("C:\\" + destination);
    w_->show();
    reader_->ReadListFile(QString("C:\\LISTS\\") + listName, false);
    if (!testsupport::WaitForJob(*reader_))
        qFatal("the list file was not read in time");
    // The end of the job alone does not show that the list was accepted, so the cabinet rows are
    // counted too.
    if (w_->cabinetList->rows().size() != int(set.cabinets.size()))
        qFatal("the list file was not read");
}

void Fixture::chooseCabinetForListing(const QString& folder, const QString& cabinet) {
    QVERIFY(w_->cabDir->setPath(folder));
    w_->fileChooser->setPattern("*.cab");
    w_->fileChooser->setPath(folder);
    w_->fileChooser->setFileName(cabinet);
    QVERIFY(w_->listDir->setPath("C:\\lists"));
    w_->chainedCheck->setChecked(true);
    w_->temporaryCheck->setChecked(false);
    w_->listingConsoleCheck->setChecked(false);
}

// Compares the cabinet as well as the name, since two cabinets may store the same name. The index
// need not be a real cabinet: a row listed under 7 or -1 is found by that number.
int Fixture::row(const std::string& name, int cabinet) const {
    const auto& rows = selection_->ActiveFileList().rows();
    const QString wanted = QString::fromStdString(name);
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.text(i) == wanted && rows.value(i) == cabinet)
            return i;
    }
    return -1;
}

void Fixture::select(const std::vector<std::pair<std::string, int>>& entries) {
    for (const auto& [name, cabinet] : entries) {
        const int r = row(name, cabinet);
        if (r < 0)
            qFatal("no row %s of cabinet %d", name.c_str(), cabinet);
        selection_->ActiveFileList().setRowSelected(r, true);
    }
}

void Fixture::selectAll() {
    selection_->SelectAll();
}

// Takes entry c * perCabinet as the first of cabinet c, so the set must be grouped by cabinet:
// with 1,500 each, entries 0 and 1500 are deselected. Row numbers come from the active list, which
// must be fileList1.
void Fixture::selectAllButFirstOfEach(const CabinetSet& set, int perCabinet) {
    selectAll();
    for (int c = 0; c < int(set.cabinets.size()); ++c)
        w_->fileList1->setRowSelected(row(set.entries[size_t(c * perCabinet)].name, c), false);
}

// Rows come out in ascending order, whatever order they were selected in, so tests can compare the
// vectors directly.
static std::vector<int> selectedOf(const extraction::SelectionList& list) {
    std::vector<int> out;
    for (int i = 0; i < list.rows().size(); ++i) {
        if (list.rows().isSelected(i))
            out.push_back(i);
    }
    return out;
}

std::vector<int> Fixture::selectedRows() const {
    return selectedOf(selection_->ActiveFileList());
}

std::vector<int> Fixture::selectedCabinets() const {
    return selectedOf(selection_->CabinetList());
}

bool Fixture::jobEnded() const {
    return w_->isEnabled() && platform::ScreenPointer() == platform::kPointerNormal &&
           !w_->ProgressWindowLoaded() && !app_->controller().jobs->running();
}

// A missing folder gives the same empty map as an empty one, and folders without files leave no
// trace.
std::map<std::string, std::string> Fixture::filesBelow(const fs::path& dir) {
    std::map<std::string, std::string> out;
    if (!fs::exists(dir))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        out[fs::relative(e.path(), dir).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

std::map<std::string, std::string> Fixture::expected(const CabinetSet& set,
                                                     const std::vector<int>& entryIndices) {
    // The map sorts by name, so the order of the indices is irrelevant; of two entries with the
    // same name, the later index wins.
    std::map<std::string, std::string> out;
    for (int i : entryIndices) {
        std::string name = set.entries[size_t(i)].name;
        std::replace(name.begin(), name.end(), '\\', '/');
        out[name] = set.entries[size_t(i)].data;
    }
    return out;
}

}  // namespace extraction_test
