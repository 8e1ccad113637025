// Starts the account service and web-site stand-ins on the loopback ports the default web build
// points at, and runs until stopped.
//   tsx src/sign_in_cli.ts [--account-port=47301] [--site-port=47302]
import { startAccountServer } from './account/account_server.ts'
import { startSiteServer } from './site/site_server.ts'

const DEFAULT_ACCOUNT_PORT = 47301
const DEFAULT_SITE_PORT = 47302

function option(name: string): string | undefined {
  const prefix = `--${name}=`
  return process.argv.find((a) => a.startsWith(prefix))?.slice(prefix.length)
}

try {
  const account = await startAccountServer({ port: Number(option('account-port') ?? DEFAULT_ACCOUNT_PORT) })
  const site = await startSiteServer({ port: Number(option('site-port') ?? DEFAULT_SITE_PORT) })
  console.log(`account service stand-in: ${account.origin}`)
  console.log(`web-site stand-in: ${site.origin}`)
} catch (error) {
  console.error(`Could not start the sign-in stand-ins: ${(error as Error).message}. Is another copy running?`)
  process.exit(1)
}
