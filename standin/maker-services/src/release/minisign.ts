// Minisign keys and signatures made with Node's Ed25519, in the text forms the updater reads.
import { createHash, createPrivateKey, createPublicKey, generateKeyPairSync, randomBytes, sign, type KeyObject } from 'node:crypto'

export interface SigningKey {
  keyId: Buffer // 8 bytes
  privateKey: KeyObject
  publicKey: Buffer // 32 raw bytes
}

const rawPublicKey = (key: KeyObject): Buffer => {
  const der = key.export({ format: 'der', type: 'spki' })
  return der.subarray(der.length - 32)
}

export function generateKey(): SigningKey {
  const { privateKey, publicKey } = generateKeyPairSync('ed25519')
  return { keyId: randomBytes(8), privateKey, publicKey: rawPublicKey(publicKey) }
}

// Minisign prints key ids as the little-endian number in upper-case hex.
const keyIdText = (keyId: Buffer): string => Buffer.from(keyId).reverse().toString('hex').toUpperCase()

// The configuration form: Base64 of the two-line public-key file.
export function publicKeyConfig(key: SigningKey): string {
  const line = Buffer.concat([Buffer.from('Ed'), key.keyId, key.publicKey]).toString('base64')
  return Buffer.from(`untrusted comment: minisign public key ${keyIdText(key.keyId)}\n${line}\n`).toString('base64')
}

// Base64 of the whole signature file, prehashed (BLAKE2b-512) as current minisign signs. The signed
// (trusted) comment names the file and the version, so a package cannot be offered under another.
export function signatureFor(key: SigningKey, data: Buffer, fileName: string, version: string): string {
  const digest = createHash('blake2b512').update(data).digest()
  const signature = sign(null, digest, key.privateKey)
  const trusted = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:${fileName}\tversion:${version}\thashed`
  const globalSignature = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), key.privateKey)
  const text =
    `untrusted comment: signature from minisign secret key\n` +
    `${Buffer.concat([Buffer.from('ED'), key.keyId, signature]).toString('base64')}\n` +
    `trusted comment: ${trusted}\n` +
    `${globalSignature.toString('base64')}\n`
  return Buffer.from(text).toString('base64')
}

export function saveKey(key: SigningKey): string {
  return JSON.stringify({
    keyId: key.keyId.toString('hex'),
    privateKey: key.privateKey.export({ format: 'pem', type: 'pkcs8' }),
  })
}

export function loadKey(text: string): SigningKey {
  const saved = JSON.parse(text) as { keyId: string; privateKey: string }
  const privateKey = createPrivateKey(saved.privateKey)
  return { keyId: Buffer.from(saved.keyId, 'hex'), privateKey, publicKey: rawPublicKey(createPublicKey(privateKey)) }
}
