import { weftGlobal } from './invoke'

export type OsType = 'linux' | 'windows' | 'macos' | 'ios' | 'android'

interface OsMember {
  type(): OsType
  family(): string
  arch(): string
  exeExtension(): string
  version(): string
  locale(): Promise<string | null>
}

const os = (): OsMember | undefined => weftGlobal()?.os as OsMember | undefined

// The OS service places these values in the page at start, so they are read without a round trip.
export const type = (): OsType | undefined => os()?.type()
export const family = (): string | undefined => os()?.family()
export const arch = (): string | undefined => os()?.arch()
export const version = (): string | undefined => os()?.version()
export const locale = async (): Promise<string | null> => (await os()?.locale()) ?? null
