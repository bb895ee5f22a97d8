/*
 * Qt Test checks the IPv4 helpers inet_addr and inet_ntoa, then BNetAddress: resolving dotted text
 * and host names through SetTo, reading the result back as text, port and sockaddr_in, the default
 * address, and the failed state an unresolvable name leaves. Each data-driven slot pairs a _data
 * method filling rows with a method that fetches one row's columns.
 */
#include <NetAddress.h>
#include <socket.h>

#include <QtTest>

class NetAddressTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inetAddrGivesAllOnesForNonAddresses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<uint>("address"); // host order
        QTest::newRow("loopback") << QByteArray("127.0.0.1") << 0x7F000001u;
        QTest::newRow("tracker address") << QByteArray("64.92.1.18") << 0x405C0112u;
        // inet_addr gives all ones for anything other than a complete dotted address: a name,
        // empty text, a part over 255 or trailing characters.
        QTest::newRow("host name") << QByteArray("tracker.example.org") << 0xFFFFFFFFu;
        QTest::newRow("empty") << QByteArray("") << 0xFFFFFFFFu;
        QTest::newRow("part out of range") << QByteArray("1.2.3.256") << 0xFFFFFFFFu;
        QTest::newRow("trailing text") << QByteArray("1.2.3.4x") << 0xFFFFFFFFu;
    }

    void inetAddrGivesAllOnesForNonAddresses()
    {
        QFETCH(QByteArray, text);
        QFETCH(uint, address);
        QCOMPARE(uint(ntohl(inet_addr(text.constData()))), address);
    }

    void inetNtoaWritesDottedText()
    {
        in_addr address {};
        // inet_ntoa reads network order, so 0xC0A80A02 is converted with htonl and reads back as
        // 192.168.10.2.
        address.s_addr = htonl(0xC0A80A02);
        QCOMPARE(QByteArray(inet_ntoa(address)), QByteArray("192.168.10.2"));
    }

    void setToTakesDottedTextAndHostNames_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("dotted");
        QTest::newRow("dotted") << QByteArray("10.1.2.3") << QByteArray("10.1.2.3");
        // A host name goes through the system resolver before the dotted form is stored.
        QTest::newRow("localhost") << QByteArray("localhost") << QByteArray("127.0.0.1");
    }

    void setToTakesDottedTextAndHostNames()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, dotted);
        BNetAddress address;
        QCOMPARE(address.SetTo(host.constData(), 5498), status_t(B_OK));
        QCOMPARE(address.InitCheck(), status_t(B_OK));
        char text[32] = {};
        unsigned short port = 0;
        QCOMPARE(address.GetAddr(text, &port), status_t(B_OK));
        QCOMPARE(QByteArray(text), dotted);
        QCOMPARE(port, (unsigned short)5498);
        sockaddr_in socketAddress {};
        // The sockaddr_in form holds port and address in network order, hence ntohs and inet_addr
        // on the expected values.
        QCOMPARE(address.GetAddr(socketAddress), status_t(B_OK));
        QCOMPARE(ntohs(socketAddress.sin_port), (unsigned short)5498);
        QCOMPARE(socketAddress.sin_addr.s_addr, inet_addr(dotted.constData()));
    }

    void emptyAddressIsAnyAddressPortZero()
    {
        BNetAddress address;
        QCOMPARE(address.InitCheck(), status_t(B_OK));
        in_addr any {};
        // Port starts at 1, so the check below shows GetAddr wrote zero.
        unsigned short port = 1;
        QCOMPARE(address.GetAddr(any, &port), status_t(B_OK));
        QCOMPARE(any.s_addr, htonl(INADDR_ANY));
        QCOMPARE(port, (unsigned short)0);
    }

    void unresolvableHostFailsUntilSetAgain()
    {
        BNetAddress address("10.9.8.7", 80);
        // An empty name is refused by the resolver itself, without asking any server.
        QVERIFY(address.SetTo("", 81) < B_OK);
        QVERIFY(address.InitCheck() < B_OK);
        QVERIFY(address.GetAddr(nullptr, nullptr) < B_OK);
        // A successful SetTo clears the failure left by the empty name.
        QCOMPARE(address.SetTo("10.9.8.7", 82), status_t(B_OK));
    }
};

QTEST_APPLESS_MAIN(NetAddressTest)
#include "NetAddressTest.moc"
