#include "agent/encryptionprovider.h"

#include "platform/filereading.h"
#include "platform/filewriting.h"
#include "platform/runtimeexception.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <openssl/evp.h>

#include <array>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr int passwordSize = 16;
// A password file is 24 characters; anything much larger is not one.
constexpr qint64 largestPasswordFile = 4096;

const QFileDevice::Permissions ownerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The initialisation vector is a constant of the program that is never stored
// whole: it is picked together from this text on every use.
QByteArray initialisationVector()
{
    static const char source[] = "wKrRQ5AlUXtpMPBy9VCb2ZqYo";
    static constexpr std::array<int, 36> picks{1, 15, 3, 3, 20, 0, 15, 8, 16, 6, 8, 8, 21, 24, 6, 14, 17, 13,
                                               7, 11, 2, 2, 17, 5, 3, 4, 23, 7, 18, 8, 6, 6, 2, 10, 2, 16};
    QByteArray text;
    text.reserve(int(picks.size()));
    for (const int pick : picks)
        text.append(source[pick]);
    // 27 bytes; CBC takes the first block's worth.
    return QByteArray::fromBase64(text).left(16);
}

// Why an entry, as a look saw it, is never used for the protected values: a
// link (whatever it leads to: it is not followed), a named pipe, a device, a
// socket, or an entry of another user's. "" for anything else, which is read
// or written as it stands (and fails as a folder would, say).
QString refusal(const FileReading::Look &look)
{
    const QString why = FileReading::entryRefusal(look);
    if (!why.isEmpty() || !look.exists())
        return why;
#ifdef Q_OS_UNIX
    if (look.ownerId != uint(::getuid()))
        return QStringLiteral("it belongs to another user");
#endif
    return {};
}

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};

} // namespace

EncryptionProvider::EncryptionProvider(const QString &bundleId, const QString &name)
    : m_bundleId(bundleId), m_name(name)
{
    checkNames();
    setPassword(false);
}

void EncryptionProvider::checkNames() const
{
    if (m_bundleId.isEmpty() || m_name.isEmpty())
        throw RuntimeException(QStringLiteral("Application bundle ID or name is malformed for EncryptionProvider"));
}

QString EncryptionProvider::folderPath() const
{
    return QDir(SpecialFolders::home()).filePath(QLatin1Char('.') + m_bundleId);
}

QString EncryptionProvider::passwordPath() const
{
    return QDir(folderPath()).filePath(m_name);
}

void EncryptionProvider::refuseIfForeign(const FileReading::Look &look, bool folder) const
{
    const QString why = refusal(look);
    if (why.isEmpty())
        return;
    const QString path = QDir::toNativeSeparators(folder ? folderPath() : passwordPath());
    throw RuntimeException(
        (folder ? QStringLiteral("The folder %1 of the protected value \"%2\" is not used: %3.")
                : QStringLiteral("The password file %1 of the protected value \"%2\" is not used: %3."))
            .arg(path, m_name, why));
}

QString EncryptionProvider::privateFolder() const
{
    const QString folder = folderPath();
    FileReading::Look look = FileReading::look(folder, false);
    if (look.kind == FileReading::Kind::Missing) {
        if (!QDir().mkdir(folder, ownerOnlyFolder) && !QFileInfo(folder).isDir())
            throw RuntimeException(QStringLiteral("The folder for the protected value \"%1\" cannot be made: %2")
                                       .arg(m_name, QDir::toNativeSeparators(folder)));
        look = FileReading::look(folder, false);
    }
    // Never through a link: narrowing it would narrow whatever it leads to.
    refuseIfForeign(look, true);
    if (look.kind != FileReading::Kind::Folder)
        throw RuntimeException(QStringLiteral("The folder for the protected value \"%1\" is not a folder: %2")
                                   .arg(m_name, QDir::toNativeSeparators(folder)));
    // A folder someone widened is narrowed again before a password goes in.
    if ((look.permissions & 077) && !QFile::setPermissions(folder, ownerOnlyFolder))
        throw RuntimeException(QStringLiteral("The folder for the protected value \"%1\" cannot be made private: %2")
                                   .arg(m_name, QDir::toNativeSeparators(folder)));
    return folder;
}

void EncryptionProvider::setPassword(bool overwrite)
{
    checkNames();
    privateFolder();
    const QString file = passwordPath();
    const FileReading::Look look = FileReading::look(file, false);
    if (look.kind != FileReading::Kind::Missing) {
        // A link, a pipe or someone else's file is neither read nor replaced:
        // the user is told which, and decides.
        refuseIfForeign(look, false);
        if (!overwrite) {
            // An existing password keeps its bytes; only who may read it changes.
            if (look.kind == FileReading::Kind::Regular && (look.permissions & 077))
                QFile::setPermissions(file, ownerOnlyFile);
            return;
        }
    }
    QByteArray password(passwordSize, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(password.data()), passwordSize / 4);
    const QString reason = FileWriting::replaceWhole(file, password.toBase64(), true);
    if (!reason.isEmpty())
        throw RuntimeException(QStringLiteral("The password for the protected value \"%1\" cannot be written to %2: %3")
                                   .arg(m_name, QDir::toNativeSeparators(file), reason));
}

std::optional<QByteArray> EncryptionProvider::getPassword() const
{
    checkNames();
    const FileReading::Look folder = FileReading::look(folderPath(), false);
    if (folder.kind == FileReading::Kind::Missing)
        return std::nullopt;
    refuseIfForeign(folder, true);
    // Looked at without following a link and opened without waiting, so that
    // a pipe put there blocks nothing.
    const FileReading::Contents contents = FileReading::read(passwordPath(), largestPasswordFile, false);
    if (contents.look.kind == FileReading::Kind::Missing)
        return std::nullopt;
    refuseIfForeign(contents.look, false);
    if (!contents.error.isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(contents.bytes.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (contents.tooLarge || !decoded || decoded.decoded.size() != passwordSize)
        throw RuntimeException(QStringLiteral("The password for the protected value \"%1\" is damaged: %2")
                                   .arg(m_name, QDir::toNativeSeparators(passwordPath())));
    return decoded.decoded;
}

bool EncryptionProvider::Exists() const
{
    return FileReading::look(passwordPath(), false).kind == FileReading::Kind::Regular;
}

QByteArray EncryptionProvider::requirePassword() const
{
    const std::optional<QByteArray> password = getPassword();
    if (!password)
        throw RuntimeException(QStringLiteral("The password for the protected value \"%1\" is missing or cannot be read: %2")
                                   .arg(m_name, QDir::toNativeSeparators(passwordPath())));
    return *password;
}

QByteArray EncryptionProvider::encryptContent(const QByteArray &data) const
{
    return crypt(data, true);
}

QByteArray EncryptionProvider::decryptContent(const QByteArray &data) const
{
    return crypt(data, false);
}

QByteArray EncryptionProvider::crypt(const QByteArray &data, bool encrypt) const
{
    const QByteArray vector = initialisationVector();
    const QByteArray password = requirePassword();
    // Nothing was ever encrypted into nothing; an empty value encrypts to one
    // block of padding.
    if (!encrypt && data.isEmpty())
        return {};

    const auto failed = [&]() {
        return RuntimeException(encrypt ? QStringLiteral("The protected value \"%1\" cannot be encrypted.").arg(m_name)
                                        : QStringLiteral("The protected value \"%1\" cannot be decrypted.").arg(m_name));
    };
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context
        || EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                             reinterpret_cast<const unsigned char *>(password.constData()),
                             reinterpret_cast<const unsigned char *>(vector.constData()), encrypt ? 1 : 0)
               != 1)
        throw failed();

    const int blockSize = EVP_CIPHER_CTX_get_block_size(context.get());
    QByteArray out(data.size() + blockSize, Qt::Uninitialized);
    int written = 0;
    if (EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                         reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()))
        != 1)
        throw failed();
    int last = 0;
    if (EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char *>(out.data()) + written, &last) != 1)
        throw failed();
    out.resize(written + last);
    return out;
}
