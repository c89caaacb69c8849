// The command line: which arguments are FILE, which are Qt's and which are errors, and what
// the program itself prints and returns for --help, --version and usage errors (without a
// display: it answers before the application object exists). And the request a later start
// hands to the running copy: what the socket carries, what the running copy refuses.
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/start_arguments.h"
#include "platform/single_instance.h"

using brimlet::platform::DecodeStartRequest;
using brimlet::platform::EncodeStartRequest;
using brimlet::platform::StartRequest;

using brimlet::app::ParseStartArguments;
using brimlet::app::StartArguments;
using Action = StartArguments::Action;

// Test data cells are stored by metatype, so the enum has to be one before addColumn<Action> and
// the QTEST on parsed.action can use it. The macro must stand at namespace scope, outside the
// class.
Q_DECLARE_METATYPE(StartArguments::Action)

class TestStartArguments : public QObject {
    Q_OBJECT

private slots:
    // Rows hold the words after the program name. The expected file and Qt options are given for
    // errors too, which pins down how far parsing got before it stopped.
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("qtOptions");
        QTest::addColumn<QString>("error");
        using L = QStringList;
        QTest::newRow("nothing") << L{} << Action::Run << "" << L{} << "";
        QTest::newRow("a cabinet") << L{"SET_01.CAB"} << Action::Run << "SET_01.CAB" << L{} << "";
        QTest::newRow("a lone dash is a name") << L{"-"} << Action::Run << "-" << L{} << "";
        // The first "--" ends option parsing and is itself dropped: it shows up neither as the
        // file nor among the Qt options.
        QTest::newRow("-- then a name like an option")
            << L{"--", "-style"} << Action::Run << "-style" << L{} << "";
        // The file found before --help is still reported; only the action changes.
        QTest::newRow("help wins over a file")
            << L{"x.cab", "--help"} << Action::Help << "x.cab" << L{} << "";
        QTest::newRow("-h") << L{"-h"} << Action::Help << "" << L{} << "";
        QTest::newRow("version") << L{"--version"} << Action::Version << "" << L{} << "";
        QTest::newRow("--help after -- is a file")
            << L{"--", "--help"} << Action::Run << "--help" << L{} << "";
        // An option with a separate value takes the next word along, so "offscreen" and "fusion"
        // are not mistaken for files. "-reverse" takes none, and "-style=x" carries its own. All
        // six words come back in their original order, and a.cab is the only one left over.
        QTest::newRow("Qt options around the file")
            << L{"-platform", "offscreen", "a.cab", "-reverse", "--style", "fusion", "-style=x"}
            << Action::Run << "a.cab"
            << L{"-platform", "offscreen", "-reverse", "--style", "fusion", "-style=x"} << "";
        // The incomplete option is not handed on to Qt, so the option list is empty, while the
        // file read before it is kept.
        QTest::newRow("Qt option without its value")
            << L{"a.cab", "-platform"} << Action::UsageError << "a.cab" << L{}
            << "option -platform needs a value";
        QTest::newRow("unknown option") << L{"--frobnicate"} << Action::UsageError << "" << L{}
                                        << "unknown option --frobnicate";
        // Parsing ends at the first error: a.cab comes after -x and is therefore not reported as
        // the file.
        QTest::newRow("unknown one-dash option")
            << L{"-x", "a.cab"} << Action::UsageError << "" << L{} << "unknown option -x";
        // The = form is accepted for -style, as in the row with Qt options around the file, but
        // not for -platform.
        QTest::newRow("-platform=... is not Qt's form")
            << L{"-platform=offscreen"} << Action::UsageError << "" << L{}
            << "unknown option -platform=offscreen";
        // The first name stays in file, and the message lists both in the order given.
        QTest::newRow("two files") << L{"a.cab", "b.ccf"} << Action::UsageError << "a.cab" << L{}
                                   << "only one FILE can be given (a.cab, b.ccf)";
        // An empty word differs from no word at all: the first row runs without a file, this one
        // is an error.
        QTest::newRow("empty file") << L{""} << Action::UsageError << "" << L{} << "FILE is empty";
    }

    // QTEST compares with the named column of the current row, so all four results are checked in
    // every row, including those that expect an error.
    void parse() {
        QFETCH(QStringList, arguments);
        const StartArguments parsed = ParseStartArguments(arguments);
        QTEST(parsed.action, "action");
        QTEST(parsed.file, "file");
        QTEST(parsed.qtOptions, "qtOptions");
        QTEST(parsed.error, "error");
    }

    // The program as started from a terminal: nothing but its answer, and no display used.
    void answersOnTheTerminal_data() {
        // The out and err columns are beginnings, not whole texts. The row with two files
        // therefore leaves out the hint line that the unknown option's row spells out.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0
                                << "Usage: brimlet [OPTION...] [FILE]\n"
                                << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "brimlet 1.0\n"
                                   << "";
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << 2 << ""
            << "brimlet: unknown option --bogus\nTry 'brimlet --help' for more information.\n";
        QTest::newRow("two files") << QStringList{"a.cab", "b.cab"} << 2 << ""
                                   << "brimlet: only one FILE can be given (a.cab, b.cab)\n";
    }

    void answersOnTheTerminal() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these variables a GUI application object would find no display to connect to, so
        // an answer here shows that the program replied without one.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        p.setProcessEnvironment(env);
        p.start(BRIMLET_EXE, arguments);
        // This also fails when the program could not be started, or when it hangs for 30 seconds,
        // for instance by opening its window instead of answering.
        QVERIFY(p.waitForFinished(30000));
        // Checked before the status, because exitCode() means nothing after a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QTEST(p.exitCode(), "status");
        const QString printed = QString::fromUtf8(p.readAllStandardOutput());
        const QString complained = QString::fromUtf8(p.readAllStandardError());
        // The first line (or all) of what each stream must carry; an empty expectation means
        // the stream stays empty.
        QVERIFY2(out.isEmpty() ? printed.isEmpty() : printed.startsWith(out), qPrintable(printed));
        QVERIFY2(err.isEmpty() ? complained.isEmpty() : complained.startsWith(err),
                 qPrintable(complained));
    }

    // What a later start sends arrives as it was sent.
    void requestTravelsWhole_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("startupId");
        QTest::newRow("nothing") << "" << QByteArray() << QByteArray();
        // The encoded form uses % for its escapes and line breaks to end its lines, so a path
        // holding either arrives intact only if both are escaped. The umlaut and sharp s take two
        // bytes each in UTF-8.
        QTest::newRow("blanks, non-ASCII, % and a line break")
            << "/home/ann/Gr\u00fc\u00dfe 100%/a\nb.cab" << QByteArray() << QByteArray();
        QTest::newRow("DOS path and both tokens")
            << "C:\\cabs\\SET_01.CAB" << QByteArray("kwin-42_ab.c")
            << QByteArray("launcher-1234-host-brimlet-0_TIME5678");
    }

    // Encodes and decodes in memory, with no socket. The size check matters because a running copy
    // drops requests above kMaxRequestBytes, so the encoder must stay within the decoder's limit.
    void requestTravelsWhole() {
        QFETCH(QString, file);
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, startupId);
        const StartRequest sent{file, token, startupId};
        const QByteArray bytes = EncodeStartRequest(sent);
        QVERIFY(bytes.size() <= brimlet::platform::kMaxRequestBytes);
        QVERIFY(!bytes.contains('\0'));
        const std::optional<StartRequest> got = DecodeStartRequest(bytes);
        QVERIFY(got);
        QVERIFY(*got == sent);
    }

    // Anything but a well-formed request is refused whole.
    void malformedRequests_data() {
        QTest::addColumn<QByteArray>("bytes");
        // A correct first line, so that the rows built on it are refused for the fault in their
        // name and not for the version.
        const QByteArray head = "brimlet-start 1\n";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("other version") << QByteArray("brimlet-start 2\n\n");
        // The empty line marks the end, which lets a request cut short in transit be told from a
        // complete one.
        QTest::newRow("no closing empty line") << head + "file %2Fa.cab\n";
        QTest::newRow("file twice") << head + "file %2Fa.cab\nfile %2Fb.cab\n\n";
        QTest::newRow("file not encoded") << head + "file /a b.cab\n\n";
        QTest::newRow("bad escape") << head + "file %2Fa%zz.cab\n\n";
        QTest::newRow("cut escape") << head + "file %2Fa%2\n\n";
        QTest::newRow("NUL in the file") << head + "file %2Fa%00.cab\n\n";
        // C3 opens a two-byte sequence, but 28 is no continuation byte, so the escapes decode to
        // bytes that are not text.
        QTest::newRow("not UTF-8") << head + "file %2F%C3%28.cab\n\n";
        QTest::newRow("empty file") << head + "file \n\n";
        // The letter a needs no escape, so length is the only thing wrong with this line.
        QTest::newRow("file too long") << head + "file " + QByteArray(4097, 'a') + "\n\n";
        QTest::newRow("unknown line") << head + "exec rm -rf /\n\n";
        QTest::newRow("token with a blank") << head + "activation-token a b\n\n";
        // The literal is split because a hex escape takes every hex digit that follows: written in
        // one piece, \x01b would be the single character 1B.
        QTest::newRow("token with a control character")
            << head + "activation-token a\x01" + "b\n\n";
        QTest::newRow("token too long") << head + "startup-id " + QByteArray(1025, 'x') + "\n\n";
        QTest::newRow("too long as a whole")
            << head + "startup-id x\n" + QByteArray(brimlet::platform::kMaxRequestBytes, 'y') +
                   "\n\n";
        QTest::newRow("activate without its line end") << QByteArray("activate");
    }

    void malformedRequests() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!DecodeStartRequest(bytes));
    }

    // The single line of earlier builds still asks the running copy to come to the front.
    void earlierBuildsRequest() {
        // The result equals a default request: no file and no tokens.
        const std::optional<StartRequest> got = DecodeStartRequest("activate\n");
        QVERIFY(got && *got == StartRequest{});
    }

    // What the form cannot carry is left out rather than sent broken.
    void encodingLeavesOutWhatItCannotCarry() {
        // Each field breaks a rule of its own: a NUL in the path, a blank in the token, an id of
        // 2000 bytes. The NUL is added as a QChar because one inside the literal would end the
        // string there. Decoding must still succeed, which shows that the fields are dropped and
        // the request around them stays well formed.
        const StartRequest odd{QString("/a") + QChar(0) + "b.cab", "to ken", QByteArray(2000, 'x')};
        const std::optional<StartRequest> got = DecodeStartRequest(EncodeStartRequest(odd));
        QVERIFY(got && *got == StartRequest{});
    }

    // The running copy over its socket: a broken request gets no answer and changes nothing;
    // the copy still answers the next good one and passes it on.
    void runningCopyRefusesBrokenRequests() {
        QTemporaryDir home;
        // Configuration paths looked up from here on lie in a temporary folder that goes away with
        // the test, not in the user's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        brimlet::platform::SingleInstance instance;
        QVERIFY(instance.claim());
        // Set up before anything is sent, so that the later count of 0 covers both broken
        // requests.
        QSignalSpy requests(&instance, &brimlet::platform::SingleInstance::activateRequested);
        // Hands the open socket to the caller, who must keep it until the checks are done.
        // Dropping it here would close the connection from this side, and nothing could be learned
        // about the reply.
        auto send = [](const QByteArray& bytes) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(brimlet::platform::SingleInstance::serverName());
            socket->write(bytes);
            socket->flush();
            return socket;
        };
        const auto broken = send("brimlet-start 1\nexec /bin/sh\n\n");
        // The QTRY macros keep the event loop running while they wait. A plain comparison would
        // look before the socket had a chance to notice that the other end closed it.
        QTRY_COMPARE_WITH_TIMEOUT(broken->state(), QLocalSocket::UnconnectedState, 10000);
        QVERIFY(!broken->canReadLine());
        // Ten bytes over the limit and without any line end: the copy has to hang up on size
        // alone, as no closing line ever comes.
        const auto flood = send(QByteArray(brimlet::platform::kMaxRequestBytes + 10, 'z'));
        QTRY_COMPARE_WITH_TIMEOUT(flood->state(), QLocalSocket::UnconnectedState, 10000);
        QCOMPARE(requests.count(), 0);

        const StartRequest good{"/cabs/SET_01.CAB", "token-1", {}};
        const auto answered = send(EncodeStartRequest(good));
        QTRY_VERIFY_WITH_TIMEOUT(answered->canReadLine(), 10000);
        QCOMPARE(answered->readLine(), QByteArray("ok\n"));
        // Waited for separately from the answer, so the test does not depend on which of the two
        // comes first.
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, 10000);
        // The first front() is the earliest emission, the second its first argument.
        QVERIFY(requests.front().front().value<StartRequest>() == good);
    }
};

// A core application without a GUI is enough for sockets and child processes, so these tests run
// without a display.
QTEST_GUILESS_MAIN(TestStartArguments)
#include "test_start_arguments.moc"
