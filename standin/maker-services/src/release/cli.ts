// Release stand-in commands for tests and development runs.
//   keygen <key file> <public key file>      a new signing key; the public key in configuration form
//   publish <release folder> <channel> --version V --package FILE --key KEY
//           [--sign-file FILE] [--cut]       writes <channel>/latest.json and the package beside it
//   serve <release folder> [--port N]        prints "listening <origin>" once ready
import { promises as fs } from 'node:fs'
import { basename, join, resolve } from 'node:path'
import { generateKey, loadKey, publicKeyConfig, saveKey, signatureFor } from './minisign.ts'
import { startReleaseServer } from './release_server.ts'

const [command, ...args] = process.argv.slice(2)
const option = (name: string): string | undefined => {
  const i = args.indexOf(`--${name}`)
  return i >= 0 ? args[i + 1] : undefined
}
const required = (name: string): string => {
  const value = option(name)
  if (!value) throw new Error(`missing --${name}`)
  return value
}

async function main(): Promise<void> {
  if (command === 'keygen') {
    const key = generateKey()
    await fs.writeFile(args[0], saveKey(key), { mode: 0o600 })
    await fs.writeFile(args[1], publicKeyConfig(key))
  } else if (command === 'publish') {
    const [root, channel] = args
    const packageFile = required('package')
    const name = basename(packageFile)
    const key = loadKey(await fs.readFile(required('key'), 'utf8'))
    const signed = await fs.readFile(option('sign-file') ?? packageFile)
    await fs.mkdir(join(root, channel), { recursive: true })
    await fs.copyFile(packageFile, join(root, channel, name))
    const manifest = {
      version: required('version'),
      notes: `Release ${required('version')}`,
      pub_date: new Date().toISOString(),
      platforms: {
        'linux-x86_64': {
          url: `{origin}${args.includes('--cut') ? '/cut' : ''}/${channel}/${name}`,
          signature: signatureFor(key, signed, name),
        },
      },
    }
    await fs.writeFile(join(root, channel, 'latest.json'), JSON.stringify(manifest, null, 2))
  } else if (command === 'serve') {
    const { origin } = await startReleaseServer(resolve(args[0]), Number(option('port') ?? 0))
    console.log(`listening ${origin}`)
  } else {
    throw new Error(`unknown command ${command ?? '(none)'}: use keygen, publish or serve`)
  }
}

main().catch((error: unknown) => {
  console.error(`release stand-in: ${error instanceof Error ? error.message : String(error)}`)
  process.exit(1)
})
