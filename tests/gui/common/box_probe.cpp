// box_probe: a Qt generic plugin that a test loads into a program it runs as a process
// (QT_QPA_GENERIC_PLUGINS=boxprobe:REPORT). Each time a message box shows, its title and text
// go to the file REPORT, a line each, replacing what was there: the test learns that the box is
// up, and which, without touching the program's code.
#include <QApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QSaveFile>

namespace {

class BoxProbe : public QObject {
public:
    explicit BoxProbe(const QString& report) : report_(report) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            QSaveFile file(report_);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(box->windowTitle().toUtf8() + '\n' + box->text().toUtf8() + '\n');
                file.commit();
            }
        }
        return false;
    }

private:
    QString report_;
};

} // namespace

class BoxProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "box_probe.json")
public:
    QObject* create(const QString& key, const QString& parameters) override {
        return key == QLatin1String("boxprobe") ? new BoxProbe(parameters) : nullptr;
    }
};

#include "box_probe.moc"
