#include "TestWebView.h"

#include <support/KyTest.h>

#include <kywebview/KyWebViewPlaceholder.h>
#include <kywebview/KyWebViewWidget.h>

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class tst_KyWebViewWidget : public QObject
{
    Q_OBJECT

public slots:
    void openUrl(const QUrl& inUrl) { mOpened = inUrl; }

private slots:
    void runtimeIsThereWhileItLives();
    void newestRuntimeCounts();
    void viewComesFromTheRuntime();
    void withoutARuntimeAPlaceholderStandsIn();
    void placeholderKeepsAHistory();
    void placeholderOffersTheDefaultBrowser();
    void addressIsOpened_data();
    void addressIsOpened();
    void addressOfThePageIsShown();
    void userGoesToAnAddress();
    void addressThatTheUserWritesStays();
    void buttonsFollowTheHistory();
    void buttonsCallTheView_data();
    void buttonsCallTheView();
    void stopStandsInForReloadWhileLoading();

private:
    QUrl mOpened;
};

namespace {

QLineEdit& addressOf(const KyWebViewWidget& inWidget)
{
    return *inWidget.findChild<QLineEdit*>("address");
}

QAction& button(const KyWebViewWidget& inWidget, const QString& inName)
{
    return *inWidget.findChild<QAction*>(inName);
}

} // namespace

void tst_KyWebViewWidget::runtimeIsThereWhileItLives()
{
    QVERIFY(!KyWebViewWidget::isRuntimeInstalled());
    QCOMPARE(KyWebViewWidget::runtimeVersion(), QString());
    {
        const TestWebViewRuntime runtime;
        QVERIFY(KyWebViewWidget::isRuntimeInstalled());
        QCOMPARE(KyWebViewWidget::runtimeVersion(), QString("1.2.3"));
    }
    QVERIFY(!KyWebViewWidget::isRuntimeInstalled());
}

void tst_KyWebViewWidget::newestRuntimeCounts()
{
    auto first = std::make_unique<TestWebViewRuntime>();
    const TestWebViewRuntime second;
    QCOMPARE(KyWebViewRuntime::instance(), &second);
    first.reset();
    QCOMPARE(KyWebViewRuntime::instance(), &second);
}

void tst_KyWebViewWidget::viewComesFromTheRuntime()
{
    TestWebViewRuntime runtime;
    const KyWebViewWidget widget("OrvaneBrowser.x");
    QCOMPARE(&widget.view(), runtime.last);
    QCOMPARE(runtime.profiles, QStringList("OrvaneBrowser.x"));
}

void tst_KyWebViewWidget::withoutARuntimeAPlaceholderStandsIn()
{
    const KyWebViewWidget widget("x");
    QVERIFY(qobject_cast<KyWebViewPlaceholder*>(&widget.view()));
    QCOMPARE(widget.view().url(), QUrl("about:blank"));
    QCOMPARE(widget.view().title(), QString());
    QVERIFY(widget.view().findChild<QPushButton*>("openPage")->isHidden());
}

void tst_KyWebViewWidget::placeholderKeepsAHistory()
{
    KyWebViewPlaceholder view;
    for (const char* url : {"http://h/1", "http://h/2", "http://h/3"})
        view.load(QUrl(url));
    QVERIFY(!view.canGoForward());
    view.back();
    view.back();
    QCOMPARE(view.url(), QUrl("http://h/1"));
    view.forward();
    QCOMPARE(view.title(), QString("http://h/2"));
    QVERIFY(view.canGoForward());
    view.load(QUrl("http://h/4"));
    QVERIFY(!view.canGoForward());
    view.forward();
    QCOMPARE(view.url(), QUrl("http://h/4"));
    for (int i = 0; i < 1000; ++i)
        view.load(QUrl(QString("http://h/%1").arg(i)));
    int steps = 0;
    for (; view.canGoBack(); ++steps)
        view.back();
    QCOMPARE(steps, 99);
}

void tst_KyWebViewWidget::placeholderOffersTheDefaultBrowser()
{
    KyWebViewPlaceholder view;
    view.load(QUrl("http://user:secret@h/<b>"));
    QCOMPARE(view.findChild<QLabel*>("pageAddress")->text(), QString("http://user@h/%3Cb%3E"));
    QDesktopServices::setUrlHandler("http", this, "openUrl");
    view.findChild<QPushButton*>("openPage")->click();
    QDesktopServices::unsetUrlHandler("http");
    QCOMPARE(mOpened, QUrl("http://user:secret@h/<b>"));
}

void tst_KyWebViewWidget::addressIsOpened_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("URL") << "https://host/p?q#f" << QStringList("load https://host/p?q#f");
    QTest::newRow("blanks around") << " http://host " << QStringList("load http://host");
    QTest::newRow("host") << "www.host.org" << QStringList("load http://www.host.org");
    QTest::newRow("path") << "/nowhere/x.html" << QStringList("load file:///nowhere/x.html");
    QTest::newRow("file") << "file:///x y.html" << QStringList("load file:///x y.html");
    QTest::newRow("nothing") << "" << QStringList();
    QTest::newRow("none") << "http://" << QStringList();
}

void tst_KyWebViewWidget::addressIsOpened()
{
    QFETCH(QString, address);
    QFETCH(QStringList, calls);
    TestWebViewRuntime runtime;
    KyWebViewWidget widget("x");
    QCOMPARE(widget.open(address), !calls.isEmpty());
    QCOMPARE(runtime.last->calls, calls);
}

void tst_KyWebViewWidget::addressOfThePageIsShown()
{
    TestWebViewRuntime runtime;
    KyWebViewWidget widget("x");
    QCOMPARE(addressOf(widget).text(), QString());
    widget.open("http://user:secret@host/a");
    QCOMPARE(addressOf(widget).text(), QString("http://user@host/a"));
}

void tst_KyWebViewWidget::userGoesToAnAddress()
{
    TestWebViewRuntime runtime;
    KyWebViewWidget widget("x");
    QTest::keyClicks(&addressOf(widget), "host.org/a");
    QTest::keyClick(&addressOf(widget), Qt::Key_Return);
    QCOMPARE(runtime.last->calls, QStringList("load http://host.org/a"));
}

void tst_KyWebViewWidget::addressThatTheUserWritesStays()
{
    TestWebViewRuntime runtime;
    KyWebViewWidget widget("x");
    widget.show();
    widget.activateWindow();
    addressOf(widget).setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&widget));
    QTest::keyClicks(&addressOf(widget), "half of an add");
    emit runtime.last->pageChanged();
    QCOMPARE(addressOf(widget).text(), QString("half of an add"));
    runtime.last->setFocusPolicy(Qt::StrongFocus);
    runtime.last->setFocus();
    emit runtime.last->pageChanged();
    QCOMPARE(addressOf(widget).text(), QString());
}

void tst_KyWebViewWidget::buttonsFollowTheHistory()
{
    TestWebViewRuntime runtime;
    const KyWebViewWidget widget("x");
    QVERIFY(!button(widget, "back").isEnabled());
    QVERIFY(!button(widget, "forward").isEnabled());
    runtime.last->hasBack = true;
    emit runtime.last->pageChanged();
    QVERIFY(button(widget, "back").isEnabled());
    runtime.last->hasForward = true;
    emit runtime.last->pageChanged();
    QVERIFY(button(widget, "forward").isEnabled());
}

void tst_KyWebViewWidget::buttonsCallTheView_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"back", "forward", "reload", "stop"})
        QTest::newRow(name) << name;
}

void tst_KyWebViewWidget::buttonsCallTheView()
{
    QFETCH(QString, name);
    TestWebViewRuntime runtime;
    const KyWebViewWidget widget("x");
    runtime.last->hasBack = runtime.last->hasForward = true;
    emit runtime.last->pageChanged();
    button(widget, name).trigger();
    QCOMPARE(runtime.last->calls, QStringList(name));
}

void tst_KyWebViewWidget::stopStandsInForReloadWhileLoading()
{
    TestWebViewRuntime runtime;
    const KyWebViewWidget widget("x");
    QVERIFY(button(widget, "reload").isVisible() && !button(widget, "stop").isVisible());
    emit runtime.last->loadingChanged(true);
    QVERIFY(!button(widget, "reload").isVisible() && button(widget, "stop").isVisible());
    emit runtime.last->loadingChanged(false);
    QVERIFY(button(widget, "reload").isVisible() && !button(widget, "stop").isVisible());
}

KY_TEST_MAIN(tst_KyWebViewWidget)
#include "tst_KyWebViewWidget.moc"
