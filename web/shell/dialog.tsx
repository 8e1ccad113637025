import { Dialog as Kobalte } from '@kobalte/core/dialog'
import { createContext, createRoot, createSignal, getOwner, onCleanup, useContext, type JSX, type Owner } from 'solid-js'
import { Portal } from 'solid-js/web'

interface ActiveDialog {
  node: JSX.Element
  dispose: () => void
  owner: Owner
  onClose?: () => void
}

interface DialogManager {
  active: () => ActiveDialog | undefined
  /** When the last dialog closed, on the clock of events' `timeStamp`. */
  closedAt: () => number
  show(render: () => JSX.Element, owner: Owner, onClose?: () => void): void
  close(): void
}

const DialogManagerContext = createContext<DialogManager>()

function createDialogManager(): DialogManager {
  const [active, setActive] = createSignal<ActiveDialog>()
  let closedAt = -Infinity

  function closeRecord(record: ActiveDialog | undefined) {
    if (!record || active() !== record) return
    // A new event's time stamp is now on the clock that the keys' time stamps use.
    closedAt = new Event('dialog-closed').timeStamp
    // Cleared first so that an onClose which closes again cannot run twice.
    setActive(undefined)
    record.onClose?.()
    record.dispose()
  }

  function close() {
    closeRecord(active())
  }

  function show(render: () => JSX.Element, owner: Owner, onClose?: () => void) {
    close()
    let record: ActiveDialog | undefined
    const requestClose = () => closeRecord(record)
    const built = createRoot((dispose) => {
      const node = (
        <Kobalte modal defaultOpen onOpenChange={(open) => !open && requestClose()}>
          <Portal>
            <Kobalte.Overlay
              data-component="dialog-overlay"
              onClick={(event: MouseEvent) => {
                if (event.target === event.currentTarget) setTimeout(requestClose, 0)
              }}
            />
            {render()}
          </Portal>
        </Kobalte>
      )
      return { node, dispose }
    }, owner)
    record = { ...built, owner, onClose }
    setActive(record)
  }

  return { active, closedAt: () => closedAt, show, close }
}

/**
 * Drops a key that was typed while a dialog was open but reaches the page after it closed. WebKit
 * hands the page one key at a time but a click as soon as it comes, so a click on "Lưu" can close
 * the dialog before the keys typed ahead of it arrive; they belong to the dialog, not to whatever
 * lies under it (the composer takes stray typing).
 */
function dropKeysOfClosedDialogs(manager: DialogManager) {
  const drop = (event: KeyboardEvent) => {
    if (manager.active() || event.timeStamp >= manager.closedAt()) return
    event.preventDefault()
    event.stopImmediatePropagation()
  }
  window.addEventListener('keydown', drop, true)
  onCleanup(() => window.removeEventListener('keydown', drop, true))
}

/** Holds the page's one dialog manager; the active dialog renders after the children. */
export function DialogProvider(props: { children?: JSX.Element }): JSX.Element {
  const manager = createDialogManager()
  dropKeysOfClosedDialogs(manager)
  return (
    <DialogManagerContext.Provider value={manager}>
      {props.children}
      <div data-component="dialog-stack">{manager.active()?.node}</div>
    </DialogManagerContext.Provider>
  )
}

export function useDialog() {
  const manager = useContext(DialogManagerContext)
  const owner = getOwner()
  if (!manager || !owner) throw new Error('useDialog must be used within a DialogProvider')
  return {
    get active() {
      return manager.active()
    },
    // A dialog opened from inside another dialog is built under the first one's owner: the caller
    // usually lives inside the dialog that is about to be disposed.
    show(render: () => JSX.Element, onClose?: () => void) {
      manager.show(render, manager.active()?.owner ?? owner, onClose)
    },
    close: () => manager.close(),
  }
}
