/*
 * Produces Base64 text with '+', '=' and '/' replaced by URL-friendly characters.
 */
#include "aws/awsutils.h"

QByteArray AWSUtils::urlsafeBase64(const QByteArray& bytes)
{
    return urlsafeByteArray(bytes.toBase64());
}

QByteArray AWSUtils::urlsafeByteArray(QByteArray base64)
{
    // Example: "a+b/=" becomes "a-b~_".
    for (char& c : base64) {
        if (c == '+') {
            c = '-';
        } else if (c == '=') {
            c = '_';
        } else if (c == '/') {
            c = '~';
        }
    }
    return base64;
}
