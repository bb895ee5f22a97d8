/*
 * Checks errno translation into kit status codes, with zero becoming B_OK and unlisted errors
 * still negative, and that kit error codes are negative and distinct.
 */
#include <Errors.h>

#include <QtTest>
#include <cerrno>

class ErrorsTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void errnoMapsToKitCodes()
    {
        QCOMPARE(kit_status_from_errno(0), int32_t(B_OK));
        QCOMPARE(kit_status_from_errno(ENOENT), int32_t(B_ENTRY_NOT_FOUND));
        QCOMPARE(kit_status_from_errno(EACCES), int32_t(B_PERMISSION_DENIED));
        QVERIFY(kit_status_from_errno(EXFULL) < 0);
    }
    void errorCodesAreNegativeAndDistinct()
    {
        QVERIFY(B_NO_MEMORY < 0);
        QVERIFY(B_ENTRY_NOT_FOUND < 0);
        QVERIFY(B_ENTRY_NOT_FOUND != B_FILE_EXISTS);
        QVERIFY(B_BAD_REPLY != B_NOT_A_MESSAGE);
    }
};

QTEST_APPLESS_MAIN(ErrorsTest)
#include "ErrorsTest.moc"
