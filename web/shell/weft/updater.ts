import { pluginInvoke } from './invoke'

export interface UpdateInfo {
  rid: number
  currentVersion: string
  version: string
  date: string | null
  body: string | null
}

// An update found by `check`. `download` verifies the package's signature before keeping it.
export class Update {
  constructor(readonly info: UpdateInfo) {}
  get version(): string {
    return this.info.version
  }
  download = (): Promise<void> => pluginInvoke('updater', 'download', { rid: this.info.rid })
  install = (): Promise<void> => pluginInvoke('updater', 'install', { rid: this.info.rid })
  downloadAndInstall = (): Promise<void> => pluginInvoke('updater', 'download_and_install', { rid: this.info.rid })
}

export async function check(): Promise<Update | null> {
  const info = await pluginInvoke<UpdateInfo | null>('updater', 'check')
  return info ? new Update(info) : null
}
