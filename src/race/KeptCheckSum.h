#pragma once

#include <QByteArray>
#include <memory>

struct evp_md_ctx_st;

/// The SHA-256 check sum of a kept file's data, taken a piece at a time. The data of the largest
/// race is some 170 MB: the libcrypto the program loads already takes it at the machine's best.
class KeptCheckSum
{
public:
    KeptCheckSum();
    ~KeptCheckSum();
    KeptCheckSum(const KeptCheckSum&) = delete;
    KeptCheckSum& operator=(const KeptCheckSum&) = delete;

    void addData(const char* data, qsizetype size);

    void addData(const QByteArray& data)
    {
        addData(data.constData(), data.size());
    }

    /// The sum of the data added, in lower-case hexadecimal.
    QByteArray hexResult();

private:
    void begin();

    struct Free
    {
        void operator()(evp_md_ctx_st* context) const;
    };

    std::unique_ptr<evp_md_ctx_st, Free> m_context;
    bool m_failed = false;
};
