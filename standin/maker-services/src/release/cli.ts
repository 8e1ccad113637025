// Release stand-in commands for tests and development runs.
//   keygen <key file> <public key file>      a new signing key; the public key in configuration form
//   publish <release folder> <channel> --version V --package FILE (--key KEY | --signature FILE)
//           [--sign-file FILE] [--via MODE]  writes <channel>/latest.json and the package beside it;
//                                            --signature takes a .minisig file made elsewhere; --via
//                                            serves the package through /cut/, /trickle/ or /endless/
//   serve <release folder> [--port N]        prints "listening <origin>" once ready
//   batch <file>                             runs the keygen and publish commands of the file, one a
//                                            line, arguments separated by spaces (one start for many)
import { promises as fs } from 'node:fs'
import { basename, join, resolve } from 'node:path'
import { generateKey, loadKey, publicKeyConfig, saveKey, signatureFor } from './minisign.ts'
import { startReleaseServer } from './release_server.ts'

async function run(command: string | undefined, args: string[]): Promise<void> {
  const option = (name: string): string | undefined => {
    const i = args.indexOf(`--${name}`)
    return i >= 0 ? args[i + 1] : undefined
  }
  const required = (name: string): string => {
    const value = option(name)
    if (!value) throw new Error(`missing --${name}`)
    return value
  }

  if (command === 'batch') {
    const lines = (await fs.readFile(args[0], 'utf8')).split('\n').map((line) => line.trim().split(/\s+/))
    for (const [each, ...rest] of lines.filter((words) => words[0])) {
      if (each !== 'keygen' && each !== 'publish') throw new Error(`batch: ${each} cannot run in a batch`)
      await run(each, rest)
    }
  } else if (command === 'keygen') {
    const key = generateKey()
    await fs.writeFile(args[0], saveKey(key), { mode: 0o600 })
    await fs.writeFile(args[1], publicKeyConfig(key))
  } else if (command === 'publish') {
    const [root, channel] = args
    const packageFile = required('package')
    const name = basename(packageFile)
    const version = required('version')
    const signatureFile = option('signature')
    const via = option('via')
    if (via && !['cut', 'trickle', 'endless'].includes(via)) throw new Error(`--via ${via}: use cut, trickle or endless`)
    const signWith = async () => {
      const key = loadKey(await fs.readFile(required('key'), 'utf8'))
      return signatureFor(key, await fs.readFile(option('sign-file') ?? packageFile), name, version)
    }
    const signature = signatureFile ? (await fs.readFile(signatureFile)).toString('base64') : await signWith()
    await fs.mkdir(join(root, channel), { recursive: true })
    await fs.copyFile(packageFile, join(root, channel, name))
    const manifest = {
      version,
      notes: `Release ${version}`,
      pub_date: new Date().toISOString(),
      platforms: {
        'linux-x86_64': {
          url: `{origin}${via ? `/${via}` : ''}/${channel}/${name}`,
          signature,
        },
      },
    }
    await fs.writeFile(join(root, channel, 'latest.json'), JSON.stringify(manifest, null, 2))
  } else if (command === 'serve') {
    const { origin } = await startReleaseServer(resolve(args[0]), Number(option('port') ?? 0))
    console.log(`listening ${origin}`)
  } else {
    throw new Error(`unknown command ${command ?? '(none)'}: use keygen, publish, serve or batch`)
  }
}

const [command, ...args] = process.argv.slice(2)
run(command, args).catch((error: unknown) => {
  console.error(`release stand-in: ${error instanceof Error ? error.message : String(error)}`)
  process.exit(1)
})
