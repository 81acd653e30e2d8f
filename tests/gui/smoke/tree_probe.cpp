// tree_probe: a Qt generic plugin that the smoke run loads into the program under test
// (QT_QPA_GENERIC_PLUGINS=treeprobe:REPORT). While the program runs it writes, four times a
// second, the top-level item texts of every tree widget shown in its windows to the file REPORT:
// one text a line, an empty line after each tree. The X server sees only pixels; this is how the
// smoke run reads what a view shows without touching the program's code. Only tree widgets are
// read: they hold their items, where reading a view over a model could make the model load data.
#include <QApplication>
#include <QGenericPlugin>
#include <QSaveFile>
#include <QTimer>
#include <QTreeWidget>

namespace {

const int reportIntervalMs = 250;

class TreeProbe : public QObject {
public:
    explicit TreeProbe(const QString& report) : report_(report) {
        connect(&timer_, &QTimer::timeout, this, &TreeProbe::writeReport);
        timer_.start(reportIntervalMs);
    }

private:
    static QByteArray treeText(const QTreeWidget& tree) {
        QByteArray text;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            text += tree.topLevelItem(i)->text(0).toUtf8() + '\n';
        return text + '\n';
    }

    void writeReport() {
        QByteArray text;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                for (const QTreeWidget* tree : window->findChildren<QTreeWidget*>())
                    if (tree->isVisible())
                        text += treeText(*tree);
        QSaveFile file(report_);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text);
            file.commit();
        }
    }

    QString report_;
    QTimer timer_;
};

} // namespace

class TreeProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "tree_probe.json")
public:
    QObject* create(const QString& key, const QString& parameters) override {
        return key == QLatin1String("treeprobe") ? new TreeProbe(parameters) : nullptr;
    }
};

#include "tree_probe.moc"
