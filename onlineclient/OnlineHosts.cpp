#include "onlineclient/OnlineHosts.h"

void SplitHostPort(const CString& value, int defaultPort, CString& host, int& port)
{
    host = value;
    port = defaultPort;
    const int colon = value.ReverseFind(u':');
    if (colon <= 0)
        return;
    const CString digits = value.Mid(colon + 1);
    if (digits.IsEmpty() || digits.GetLength() > 5)
        return;
    int number = 0;
    for (char16_t ch : digits.View()) {
        if (ch < u'0' || ch > u'9')
            return;
        number = number * 10 + (ch - u'0');
    }
    if (number < 1 || number > 65535)
        return;
    host = value.Left(colon);
    port = number;
}
