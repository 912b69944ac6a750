# NTLMv2 and LMv2 responses by python3-ntlm-auth for fixed inputs.
# Arguments: user domain password server-challenge-hex client-nonce-hex
# timestamp target-info-hex. Prints "NT <hex>" and "LM <hex>".
import struct
import sys

from ntlm_auth.compute_response import ComputeResponse


class RawTargetInfo:
    def __init__(self, data):
        self.data = data

    def pack(self):
        return self.data


user, domain, password, challenge, nonce, timestamp, info = sys.argv[1:8]
challenge = bytes.fromhex(challenge)
nonce = bytes.fromhex(nonce)
stamp = struct.pack('<Q', int(timestamp))
info = RawTargetInfo(bytes.fromhex(info))
nt, _ = ComputeResponse._get_NTLMv2_response(user, password, domain, challenge, nonce, stamp, info)
lm = ComputeResponse._get_LMv2_response(user, password, domain, challenge, nonce)
print('NT', nt.hex().upper())
print('LM', lm.hex().upper())
