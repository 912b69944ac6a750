// The foundation's own AES-256-CBC and MD5 against OpenSSL's EVP on 1 MiB,
// the baseline measured in the same run. OpenSSL uses the processor's AES
// instructions where it has them; the own cipher is table-driven.
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "foundation/AesCipher.h"
#include "foundation/MD5Context.h"

namespace {

const int kSize = 1 << 20;
const int kRounds = 20;

// Best of the rounds, in seconds: the least disturbed run.
double Measure(const std::function<void()>& work)
{
    work();
    double best = 1e9;
    for (int i = 0; i < kRounds; i++) {
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

void Report(const char* name, double own, double baseline)
{
    const double mib = kSize / 1048576.0;
    printf("%-22s own %8.1f MiB/s   OpenSSL %8.1f MiB/s   own/OpenSSL time %6.2f\n", name, mib / own,
           mib / baseline, own / baseline);
}

void EvpCipher(const EVP_CIPHER* cipher, bool encrypt, const BYTE* key, std::vector<BYTE>& data)
{
    static const BYTE kZeroIv[16] = {};
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(context, cipher, nullptr, key, kZeroIv, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(context, 0);
    int written = 0;
    EVP_CipherUpdate(context, data.data(), &written, data.data(), (int)data.size());
    EVP_CIPHER_CTX_free(context);
}

} // namespace

int main()
{
    std::mt19937 random(1);
    std::vector<BYTE> data(kSize);
    for (auto& b : data)
        b = (BYTE)random();
    BYTE key[32];
    for (auto& b : key)
        b = (BYTE)random();

    std::vector<BYTE> own = data;
    std::vector<BYTE> reference = data;
    double ownEncrypt = Measure([&] { AesEncryptBuffer(key, own.data(), kSize); });
    double evpEncrypt = Measure([&] { EvpCipher(EVP_aes_256_cbc(), true, key, reference); });
    Report("AES-256-CBC encrypt", ownEncrypt, evpEncrypt);
    double ownDecrypt = Measure([&] { AesDecryptBuffer(key, own.data(), kSize); });
    double evpDecrypt = Measure([&] { EvpCipher(EVP_aes_256_cbc(), false, key, reference); });
    Report("AES-256-CBC decrypt", ownDecrypt, evpDecrypt);
    if (own != reference) {
        printf("own and OpenSSL cipher texts differ\n");
        return 1;
    }

    BYTE ownDigest[16];
    BYTE evpDigest[16];
    double ownMd5 = Measure([&] {
        CMD5Context context;
        context.Update(data.data(), kSize);
        context.Final(ownDigest);
    });
    double evpMd5 = Measure([&] {
        unsigned int length = 0;
        EVP_Digest(data.data(), kSize, evpDigest, &length, EVP_md5(), nullptr);
    });
    Report("MD5", ownMd5, evpMd5);
    if (!std::equal(ownDigest, ownDigest + 16, evpDigest)) {
        printf("own and OpenSSL digests differ\n");
        return 1;
    }
    return 0;
}
