// Answers a session's edit permission requests by itself with a one-time approval while the user
// has switched that on for the session, and remembers the switch across runs.
import { createStore, produce } from 'solid-js/store'
import type { GlobalSDK } from './global_sdk'
import type { GlobalSync } from './global_sync'
import { createPersistedStore, StoreKey } from './persisted_store'
import type { ClientPlatform } from './platform_types'
import { encodeBase64Url } from './text_codecs'
import type { PermissionRequest } from './types'
import { ignoreFailure } from '../shell/ignore_failure'

export function autoAcceptKey(sessionID: string, directory?: string): string {
  return directory ? `${encodeBase64Url(directory)}/${sessionID}` : sessionID
}

const isEdit = (request: { permission?: string }) => request.permission === 'edit'

function asks(value: unknown): boolean {
  if (typeof value === 'string') return value !== '' && value !== 'allow'
  if (typeof value === 'object' && value !== null && !Array.isArray(value)) return Object.values(value).some((entry) => entry !== 'allow')
  return false
}

/** Whether a directory's `permission` configuration makes the agent ask before edits. */
export function editsNeedPermission(permission: unknown): boolean {
  if (permission === undefined || permission === null || permission === '') return false
  if (typeof permission === 'string') return permission !== 'allow'
  if (typeof permission !== 'object' || Array.isArray(permission)) return false
  const config = permission as Record<string, unknown>
  return asks(config.edit) || asks(config.write)
}

export interface RespondInput {
  sessionID: string
  permissionID: string
  response: 'once' | 'always' | 'reject'
  directory?: string
}

export function createPermission(globalSDK: GlobalSDK, globalSync: GlobalSync, platform: ClientPlatform) {
  const [store, setStore, , ready] = createPersistedStore(
    StoreKey.global('permission', ['permission.v3']),
    createStore<{ autoAcceptEdits: Record<string, boolean> }>({ autoAcceptEdits: {} }),
    platform,
  )
  const answered = new Set<string>()

  function respond(input: RespondInput) {
    globalSDK.client.permission.respond({ ...input }).catch(() => {
      // Forget it, so the same request can be answered when it is delivered again.
      answered.delete(input.permissionID)
    })
  }

  function answerOnce(request: PermissionRequest, directory?: string) {
    if (answered.has(request.id)) return
    answered.add(request.id)
    respond({ sessionID: request.sessionID, permissionID: request.id, response: 'once', directory })
  }

  function isAutoAccepting(sessionID: string, directory?: string): boolean {
    return store.autoAcceptEdits[autoAcceptKey(sessionID, directory)] === true || store.autoAcceptEdits[sessionID] === true
  }

  function enableAutoAccept(sessionID: string, directory?: string) {
    if (isAutoAccepting(sessionID, directory)) return
    setStore(
      'autoAcceptEdits',
      produce((map) => {
        map[autoAcceptKey(sessionID, directory)] = true
        if (directory) delete map[sessionID]
      }),
    )
    globalSDK.client.permission
      .list({ directory })
      .then((answer) => {
        for (const request of answer.data ?? [])
          if (request?.id && request.sessionID === sessionID && isEdit(request)) answerOnce(request, directory)
      })
      .catch(ignoreFailure)
  }

  function disableAutoAccept(sessionID: string, directory?: string) {
    setStore(
      'autoAcceptEdits',
      produce((map) => {
        if (directory) delete map[autoAcceptKey(sessionID, directory)]
        delete map[sessionID]
      }),
    )
  }

  globalSDK.event.listen(({ name, details }) => {
    if (details.type !== 'permission.asked') return
    const request = details.properties as PermissionRequest
    if (isEdit(request) && isAutoAccepting(request.sessionID, name)) answerOnce(request, name)
  })

  return {
    ready,
    isAutoAccepting,
    autoResponds: (request: PermissionRequest, directory?: string) => isAutoAccepting(request.sessionID, directory) && isEdit(request),
    enableAutoAccept,
    disableAutoAccept,
    toggleAutoAccept(sessionID: string, directory?: string) {
      if (isAutoAccepting(sessionID, directory)) disableAutoAccept(sessionID, directory)
      else enableAutoAccept(sessionID, directory)
    },
    respond,
    permissionsEnabled() {
      const directory = globalSync.data.path.directory
      if (!directory) return false
      return editsNeedPermission(globalSync.child(directory)[0].config.permission)
    },
  }
}

export type Permission = ReturnType<typeof createPermission>
