// SHA-256 by libcrypto.
#include "race/KeptCheckSum.h"

#include <QDebug>

#include <openssl/evp.h>

void KeptCheckSum::Free::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

KeptCheckSum::KeptCheckSum()
    : m_context(EVP_MD_CTX_new())
{
    begin();
}

KeptCheckSum::~KeptCheckSum() = default;

void KeptCheckSum::begin()
{
    m_failed = !m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1;
}

void KeptCheckSum::addData(const char* data, qsizetype size)
{
    if (!m_failed && size > 0) {
        m_failed = EVP_DigestUpdate(m_context.get(), data, size_t(size)) != 1;
    }
}

QByteArray KeptCheckSum::hexResult()
{
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const bool ok = !m_failed && EVP_DigestFinal_ex(m_context.get(), sum, &size) == 1;
    begin();
    if (!ok) {
        // Only a process out of memory comes here: an empty sum matches no file, so a file
        // written meanwhile is kept and refused, never taken for another.
        qWarning() << "Could not take a SHA-256 check sum";
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(sum), int(size)).toHex();
}
