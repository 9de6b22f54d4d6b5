#!/usr/bin/env bash
# The enterprise networks' certificates, made when the image is built (the
# image has no openssl): a CA and its server (radius.tb.example), a client
# certificate whose key is encrypted with KEY_EAP_CLIENT (vm/lib.sh), and a
# second CA of the same name with a server of the same name, for the access
# point that pretends to be the network.
#
# usage: eap-certs.sh OUT
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out=$1
mkdir -p "$out"
cd "$out"
# The passphrase goes to openssl in a file, never on its command line.
umask 077
sed -n "s/^KEY_EAP_CLIENT='\(.*\)'\$/\1/p" "$here/vm/lib.sh" >client.pass
[ -s client.pass ] || { echo "eap-certs: no KEY_EAP_CLIENT in vm/lib.sh" >&2; exit 1; }
umask 022
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null; }
ca() { # NAME
    key "$1.key"
    openssl req -x509 -new -key "$1.key" -subj "/C=FR/O=tb Campus/CN=tb Campus CA" -days 3650 \
        -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign -out "$1.pem"
}
signed() { # NAME CA SUBJECT EXTENSIONS...
    local name=$1 by=$2 subject=$3
    shift 3
    local extensions=()
    for e in "$@"; do extensions+=(-addext "$e"); done
    key "$name.key"
    openssl req -new -key "$name.key" -subj "$subject" "${extensions[@]}" -out "$name.csr"
    openssl x509 -req -in "$name.csr" -CA "$by.pem" -CAkey "$by.key" -CAcreateserial -days 3650 \
        -copy_extensions copyall -out "$name.pem" 2>/dev/null
    rm -f "$name.csr"
}
ca ca
signed server ca "/C=FR/O=tb Campus/CN=radius.tb.example" \
    "subjectAltName=DNS:radius.tb.example,DNS:aaa.tb.example" extendedKeyUsage=serverAuth
signed client ca "/C=FR/O=tb Campus/CN=carol" extendedKeyUsage=clientAuth
openssl pkey -in client.key -aes256 -passout file:client.pass -out client-encrypted.key
rm -f client.pass
ca rogue-ca
signed rogue-server rogue-ca "/C=FR/O=tb Campus/CN=radius.tb.example" \
    "subjectAltName=DNS:radius.tb.example" extendedKeyUsage=serverAuth
# What a probe must show for the server: the SHA-256 of its DER.
openssl x509 -in server.pem -outform DER | sha256sum | cut -d' ' -f1 >server.sha256
rm -f ./*.srl
