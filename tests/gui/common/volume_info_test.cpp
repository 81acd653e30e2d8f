/*
 * Tests the fixed-volume scan against a temporary PC whose configured drives stand in for the real
 * ones, along with the two lookups over scanned volumes. scan applies a drive list and calls
 * mountedVolumes, and field pulls one column out of the result in list order. layBootSector writes
 * a boot sector image into the PC's volumes directory, which decides the serial the scan reports
 * for that letter. hasDuplicatedSerials and mountPointOf are also tested on VolumeInfo values
 * built by hand.
 */
#include "gui_test_main.h"
#include "volume_info.h"

#include <QDir>
#include <QFile>

#include <win32_testing.hpp>

namespace {

using machine::Drive;
using machine::DriveType;

QList<VolumeInfo> scan(win32::TemporaryPc& pc, const std::vector<Drive>& drives) {
    // The drives only take effect on apply, so they have to be set before it and before the scan.
    pc.config().drives = drives;
    pc.apply();
    return mountedVolumes();
}

QStringList field(const QList<VolumeInfo>& volumes, VolumeInfo::Field which) {
    QStringList texts;
    // Reads each column through operator[], giving one string per volume in list order.
    for (const VolumeInfo& volume : volumes)
        texts << volume[which];
    return texts;
}

// A boot sector that both the FAT16 row ("FAT" at 54) and the NTFS row ("NTFS" at 3) match.
void layBootSector(const win32::TemporaryPc& pc, char letter) {
    QByteArray sector(512, '\0');
    sector.replace(3, 4, "NTFS");
    sector.replace(54, 5, "FAT16");
    // The four bytes at 39 are not what the test expects. The expected serial is the eight bytes
    // at 72 in reverse order, so the row reading there decides.
    sector.replace(39, 4, "\x11\x22\x33\x44");
    sector.replace(72, 8, "\x01\x02\x03\x04\x05\x06\x07\x08");
    // The volumes directory is made first, since opening the file fails when it is missing. A
    // failed QVERIFY here only leaves this helper.
    QDir().mkpath(QString::fromStdString(pc.machine().dir() + "/volumes"));
    QFile file(QString::fromStdString(pc.machine().dir() + "/volumes/") + letter + ".bin");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(sector);
}

} // namespace

class VolumeInfoTest : public QObject {
    Q_OBJECT
private slots:
    void fixedDrivesInLetterOrderWithTheirBootSectorSerials() {
        win32::TemporaryPc pc;
        // The drives are listed out of letter order, and the result comes back sorted by letter
        // with devices numbered in that order.
        const auto volumes =
            scan(pc, {{'D', DriveType::fixed, "FAT32", 0x62A41F3C, true, ""},
                      {'C', DriveType::fixed, "NTFS", 0x3C5E1A2B7D9F0468, true, ""},
                      {'E', DriveType::fixed, "FAT16", 0xABCD1234, true, ""},
                      {'F', DriveType::fixed, "exFAT", 0x1234, true, ""}});
        QCOMPARE(field(volumes, VolumeInfo::MountPoint),
                 QStringList({"C:\\", "D:\\", "E:\\", "F:\\"}));
        // Serials are 16 upper-case hex digits padded with zeros. The exFAT drive reports all
        // zeros whatever serial it was given.
        QCOMPARE(field(volumes, VolumeInfo::Serial),
                 QStringList({"3C5E1A2B7D9F0468", "0000000062A41F3C", "00000000ABCD1234",
                              "0000000000000000"}));
        QCOMPARE(field(volumes, VolumeInfo::FsName),
                 QStringList({"NTFS", "FAT32", "FAT16", "exFAT"}));
        QCOMPARE(field(volumes, VolumeInfo::Device),
                 QStringList({"\\Device\\HarddiskVolume1", "\\Device\\HarddiskVolume2",
                              "\\Device\\HarddiskVolume3", "\\Device\\HarddiskVolume4"}));
        // The Unused and Charset columns stay empty for every volume.
        QCOMPARE(field(volumes, VolumeInfo::Unused), QStringList({"", "", "", ""}));
        QCOMPARE(field(volumes, VolumeInfo::Charset), QStringList({"", "", "", ""}));
        // The serial member and the Serial column carry the same text.
        QCOMPARE(volumes[0].serial, volumes[0][VolumeInfo::Serial]);
    }

    void onlyFixedDrivesAreListed() {
        win32::TemporaryPc pc;
        const auto volumes = scan(pc, {{'A', DriveType::removable, "FAT16", 1, true, ""},
                                       {'C', DriveType::fixed, "NTFS", 2, true, ""},
                                       {'R', DriveType::cdrom, "CDFS", 3, true, ""},
                                       {'S', DriveType::remote, "NTFS", 4, true, ""},
                                       {'T', DriveType::ramdisk, "FAT32", 5, true, ""}});
        // Only the fixed drive is listed: removable, CD, remote and RAM drives are all left out.
        QCOMPARE(field(volumes, VolumeInfo::MountPoint), QStringList({"C:\\"}));
    }

    void aDriveThatCannotBeReadIsSkippedAndTheScanGoesOn() {
        win32::TemporaryPc pc;
        // D, with its flag false, and E, with no file system name, are both skipped, while the
        // scan still reaches F.
        const auto volumes = scan(pc, {{'C', DriveType::fixed, "NTFS", 2, true, ""},
                                       {'D', DriveType::fixed, "NTFS", 3, false, ""},
                                       {'E', DriveType::fixed, "", 4, true, ""},
                                       {'F', DriveType::fixed, "FAT32", 5, true, ""}});
        QCOMPARE(field(volumes, VolumeInfo::MountPoint), QStringList({"C:\\", "F:\\"}));
    }

    void aPcUserWithoutRawAccessSeesNoVolumes() {
        win32::TemporaryPc pc;
        // Without administrator rights the raw reads fail, so the list is empty rather than
        // partial.
        pc.config().administrator = false;
        const auto volumes = scan(pc, {{'C', DriveType::fixed, "NTFS", 2, true, ""}});
        QVERIFY(volumes.isEmpty());
    }

    void theLastMatchingSignatureRowDecides() {
        win32::TemporaryPc pc;
        layBootSector(pc, 'C');
        const auto volumes = scan(pc, {{'C', DriveType::fixed, "NTFS", 2, true, ""}});
        QCOMPARE(field(volumes, VolumeInfo::Serial), QStringList({"0807060504030201"}));
    }

    void duplicatedSerials_data() {
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<bool>("duplicated");
        QTest::newRow("distinct") << QStringList{"0000000000000001", "0000000000000002"} << false;
        // Serials are compared without regard to case. All-zero serials are not counted as
        // duplicates, and an empty list has none.
        QTest::newRow("same") << QStringList{"00000000ABCD0001", "00000000abcd0001"} << true;
        QTest::newRow("two unknown")
            << QStringList{"0000000000000000", "0000000000000000"} << false;
        QTest::newRow("none") << QStringList{} << false;
    }
    void duplicatedSerials() {
        QFETCH(QStringList, serials);
        QFETCH(bool, duplicated);
        QList<VolumeInfo> volumes;
        for (const QString& serial : serials) {
            VolumeInfo volume;
            volume.serial = serial;
            volumes << volume;
        }
        QCOMPARE(hasDuplicatedSerials(volumes), duplicated);
    }

    void aDeviceNamesItsMountPoint() {
        VolumeInfo c;
        c.device = "\\Device\\HarddiskVolume1";
        c.mountPoint = "C:\\";
        VolumeInfo d = c;
        d.device = "\\Device\\HarddiskVolume2";
        d.mountPoint = "D:\\";
        VolumeInfo again = c;
        again.mountPoint = "E:\\";
        QCOMPARE(mountPointOf({c, d}, d.device), QString("D:\\"));
        QCOMPARE(mountPointOf({c, d, again}, c.device), QString("E:\\"));
        QCOMPARE(mountPointOf({c, d}, "\\Device\\Floppy0"), QString());
    }

    void twoDrivesWithOneSerialAreFoundDuplicated() {
        win32::TemporaryPc pc;
        // Both drives carry serial 7, so the scan yields two equal padded serials.
        const auto volumes = scan(pc, {{'C', DriveType::fixed, "NTFS", 7, true, ""},
                                       {'D', DriveType::fixed, "NTFS", 7, true, ""}});
        QVERIFY(hasDuplicatedSerials(volumes));
    }
};

TAVREL_GUI_TEST_MAIN(VolumeInfoTest)
#include "volume_info_test.moc"
