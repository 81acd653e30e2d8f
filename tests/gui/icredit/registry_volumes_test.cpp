/*
 * These tests check RegistryList's volume list and its serial numbers against a simulated PC that
 * is rebuilt before every test and dropped after it. Each test changes the PC's config (drives,
 * volume GUIDs, failing API calls) or writes a boot-sector file, applies it, and then calls
 * RegistryList::volumes or serialNumber. The rows show fixed drives listed and CD-ROM and network
 * drives left out. Serials are 16 uppercase hex digits, and order-independent checks compare
 * sorted mount points.
 */
#include "gui_test_main.h"
#include "registry_list.h"

#include <call_record.hpp>
#include <win32_testing.hpp>
#include <windows.h>

#include <memory>

namespace {

using machine::DriveType;

// Sorting makes comparisons independent of the order in which Windows enumerates the volumes.
QStringList roots(const QList<VolumeInfo>& volumes) {
    QStringList list;
    for (const VolumeInfo& volume : volumes)
        list << volume.mountPoint;
    list.sort();
    return list;
}

} // namespace

class RegistryVolumesTest : public QObject {
    Q_OBJECT

    void setDrives(const std::vector<machine::Drive>& drives) {
        // The PC's whole drive list is replaced, not extended, and takes effect on apply.
        pc_->config().drives = drives;
        pc_->apply();
    }
    // The sector is padded with zeros to 512 bytes. It is written as volumes/<letter>.bin under
    // the simulated machine's directory, where the serial tests take it from.
    void setBootSector(char letter, const QByteArray& sector) {
        QByteArray padded = sector.leftJustified(512, '\0');
        const std::string dir = pc_->machine().dir() + "/volumes";
        QDir().mkpath(QString::fromStdString(dir));
        QFile file(QString::fromStdString(dir + "/" + std::string(1, letter) + ".bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(padded);
    }

private slots:
    void init() { pc_ = std::make_unique<win32::TemporaryPc>(); }
    void cleanup() { pc_.reset(); }

    void theFixedVolumesWithTheirSerials() {
        // The FAT32 serial 0x62A41F3C is expected zero-padded to 16 digits: 0000000062A41F3C.
        // Devices are numbered HarddiskVolume1 and HarddiskVolume2 for C and D.
        setDrives({{'C', DriveType::fixed, "NTFS", 0x3C5E1A2B7D9F0468ull, true, ""},
                   {'D', DriveType::fixed, "FAT32", 0x62A41F3C, true, ""},
                   {'E', DriveType::cdrom, "CDFS", 5, false, ""},
                   {'S', DriveType::remote, "NTFS", 7, false, ""}});
        const QList<VolumeInfo> volumes = RegistryList::volumes();
        QCOMPARE(roots(volumes), (QStringList{"C:\\", "D:\\"}));
        for (const VolumeInfo& volume : volumes) {
            const bool c = volume[VolumeInfo::MountPoint] == "C:\\";
            QCOMPARE(volume[VolumeInfo::Device],
                     QString(c ? "\\Device\\HarddiskVolume1" : "\\Device\\HarddiskVolume2"));
            QCOMPARE(volume[VolumeInfo::FsName], QString(c ? "NTFS" : "FAT32"));
            QVERIFY(volume[VolumeInfo::Unused].isEmpty());
            QVERIFY(volume[VolumeInfo::Charset].isEmpty());
            QCOMPARE(volume[VolumeInfo::Serial],
                     QString(c ? "3C5E1A2B7D9F0468" : "0000000062A41F3C"));
        }
    }

    // Windows enumerates volumes in its own order; the drives are matched by volume name.
    void anyEnumerationOrderGivesTheSameVolumes_data() {
        QTest::addColumn<QString>("guidC");
        QTest::addColumn<QString>("guidD");
        QTest::newRow("C first") << "{10000000-0000-0000-0000-000000000000}"
                                 << "{20000000-0000-0000-0000-000000000000}";
        QTest::newRow("D first") << "{20000000-0000-0000-0000-000000000000}"
                                 << "{10000000-0000-0000-0000-000000000000}";
    }
    // The first listed volume is the one whose GUID sorts first. In the "D first" row, guidD
    // begins with 1, so volumes[0] is D:\, and the sorted roots still hold both drives.
    void anyEnumerationOrderGivesTheSameVolumes() {
        QFETCH(QString, guidC);
        QFETCH(QString, guidD);
        pc_->config().volume_guids = {{"C", guidC.toStdString()}, {"D", guidD.toStdString()}};
        pc_->apply();
        const QList<VolumeInfo> volumes = RegistryList::volumes();
        QCOMPARE(volumes.size(), 2);
        QCOMPARE(volumes[0].mountPoint, QString(guidC < guidD ? "C:\\" : "D:\\"));
        QCOMPARE(roots(volumes), (QStringList{"C:\\", "D:\\"}));
    }

    // A volume that cannot be read leaves out itself only: the volumes behind it in Windows' order
    // are still looked at, so that their serials are compared too.
    void anUnreadableVolumeLeavesOutItselfOnly() {
        // C and E share serial 1, and D cannot be read and has a GUID of its own. D is left out,
        // but E is still listed, so the duplicate check sees both serials. A default-built
        // RegistryList also reports the duplicate.
        setDrives({{'C', DriveType::fixed, "NTFS", 1, true, ""},
                   {'D', DriveType::fixed, "NTFS", 2, false, ""},
                   {'E', DriveType::fixed, "NTFS", 1, true, ""}});
        pc_->config().volume_guids = {{"D", "{00000000-0000-0000-0000-000000000001}"}};
        pc_->apply();
        const QList<VolumeInfo> volumes = RegistryList::volumes();
        QCOMPARE(roots(volumes), (QStringList{"C:\\", "E:\\"}));
        QVERIFY(RegistryList::duplicatedSerials(volumes));
        QVERIFY(RegistryList().mDuplicatedSerials);
    }

    // The NTFS sector has its signature at offset 3 and an 8-byte serial at 72, read
    // little-endian: 01 23 … EF gives EFCDAB8967452301. The FAT sector has "FAT" at 54 and 4 bytes
    // at 39, so CD AB 34 12 gives 1234ABCD padded to 16 digits. A sector with no signature gives
    // all zeros.
    void serialsFromTheBootSector_data() {
        QTest::addColumn<QByteArray>("sector");
        QTest::addColumn<QString>("serial");
        QByteArray ntfs(512, '\0');
        ntfs.replace(3, 4, "NTFS");
        ntfs.replace(72, 8, QByteArray::fromHex("0123456789ABCDEF"));
        QTest::newRow("NTFS") << ntfs << "EFCDAB8967452301";
        QByteArray fat(512, '\0');
        fat.replace(54, 3, "FAT");
        fat.replace(39, 4, QByteArray::fromHex("CDAB3412"));
        QTest::newRow("FAT") << fat << "000000001234ABCD";
        QTest::newRow("no signature") << QByteArray(512, 'x') << "0000000000000000";
    }
    // serialNumber accepts both "C:\" and a bare lower-case letter. In the listing, C keeps NTFS
    // as its file system name while taking the serial from the boot sector.
    void serialsFromTheBootSector() {
        QFETCH(QByteArray, sector);
        QFETCH(QString, serial);
        setBootSector('C', sector);
        QCOMPARE(RegistryList::serialNumber("C:\\"), serial);
        QCOMPARE(RegistryList::serialNumber("c"), serial);
        const QList<VolumeInfo> volumes = RegistryList::volumes();
        QCOMPARE(volumes.size(), 2);
        for (const VolumeInfo& volume : volumes)
            if (volume.mountPoint == "C:\\") {
                QCOMPARE(volume.serial, serial);
                QCOMPARE(volume.fsName, QString("NTFS"));
            }
    }

    // An unreadable drive, an unknown letter and an empty string all give an empty serial.
    void serialOfADriveThatCannotBeRead() {
        setDrives({{'C', DriveType::fixed, "NTFS", 1, false, ""}});
        QVERIFY(RegistryList::serialNumber("C:\\").isEmpty());
        QVERIFY(RegistryList::serialNumber("Q:\\").isEmpty());
        QVERIFY(RegistryList::serialNumber("").isEmpty());
    }

    // Only calls that succeeded are counted, and exactly one search must have been opened and one
    // closed.
    void everyVolumeSearchIsClosed() {
        recorded_calls_clear();
        RegistryList::volumes();
        int open = 0, closed = 0;
        for (const RecordedCall& call : recorded_calls()) {
            open += call.function == "FindFirstVolumeA" && call.error == 0;
            closed += call.function == "FindVolumeClose" && call.result != 0;
        }
        QCOMPARE(open, 1);
        QCOMPARE(closed, 1);
    }

    // Each row makes one API call fail with access denied. Only a failing FindNextVolumeA keeps
    // one volume, the one found by the first call. Every other failure empties the list, and only
    // the count of the listed names is compared.
    void failingCallsShortenTheList_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("no search") << "FindFirstVolumeA" << QStringList();
        QTest::newRow("no next") << "FindNextVolumeA" << QStringList{"one"};
        QTest::newRow("no device") << "QueryDosDeviceA" << QStringList();
        QTest::newRow("no names") << "GetVolumeNameForVolumeMountPointA" << QStringList();
        QTest::newRow("no drives") << "GetLogicalDrives" << QStringList();
        QTest::newRow("no file system") << "GetVolumeInformationA" << QStringList();
    }
    void failingCallsShortenTheList() {
        QFETCH(QString, call);
        QFETCH(QStringList, listed);
        pc_->config().failing_calls = {{call.toStdString(), ERROR_ACCESS_DENIED}};
        pc_->apply();
        QCOMPARE(RegistryList::volumes().size(), listed.size());
    }

private:
    std::unique_ptr<win32::TemporaryPc> pc_;
};

TAVREL_GUI_TEST_MAIN(RegistryVolumesTest)
#include "registry_volumes_test.moc"
