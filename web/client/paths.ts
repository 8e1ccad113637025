export function lastPathSegment(path: string | undefined | null): string {
  if (!path) return ''
  const pieces = path.replace(/\/+$/, '').split('/')
  return pieces[pieces.length - 1]
}

export function parentPath(path: string | undefined | null): string {
  if (!path) return ''
  return path.slice(0, path.lastIndexOf('/') + 1) || '/'
}
